// Many runs of the programs at once in one directory, as on a server where
// many logins run one script or under `xargs -P`: TXTSWAP runs on many
// files and on one file, DAYDIR runs numbering and logging, ROWPICK reading
// while TXTSWAP rewrites, DAYDIR removing while another run creates. No
// file loses its text, no record is lost or torn, every run ends with
// status 0 in bounded time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;

using e2e::entries;
using e2e::read_file;
using e2e::write_file;

// Everything at once must be over within this time (a hang fails).
constexpr int kSecondsForAll = 120;

const std::string kTaken =
    "The directory has already been created.  Use a different creation "
    "specification\r\nor remove the existing directory.\r\n";
const std::string kMissing = "The directory does not exist.\r\n";

// One program run among those started at once: its words and what it left.
struct Started {
  std::vector<std::string> words;  // program name, then its arguments
  std::string out;
  int status = -1;
};

// Starts every run at once in cwd (each as a shell's `&`), under a frozen
// clock when `when` is given, and waits for all of them. Standard output
// and the status of each are kept in `results`, a folder outside cwd.
std::vector<Started> at_once(const fs::path& cwd, const fs::path& results,
                             const std::vector<std::vector<std::string>>& runs,
                             const std::string& when = {}) {
  fs::create_directories(results);
  std::string script = "cd " + e2e::quoted(cwd.string()) + " || exit 1\n";
  std::string clock;
  if (!when.empty()) {
    for (const std::string& word : e2e::frozen_clock(when)) {
      clock += e2e::quoted(word) + " ";
    }
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::string command = clock + e2e::quoted(e2e::program(runs[i].front()));
    for (std::size_t k = 1; k < runs[i].size(); ++k) {
      command += " " + e2e::quoted(runs[i][k]);
    }
    const std::string out = e2e::quoted((results / std::to_string(i)).string());
    script += "{ " + command + " </dev/null >" + out + " 2>&1; echo $? >" +
              out + ".rc; } &\n";
  }
  script += "wait\n";
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string env = "env -u COMSPEC ASAN_OPTIONS=" +
                          e2e::quoted(std::string(asan != nullptr ? asan : "") +
                                      ":verify_asan_link_order=0");
  EXPECT_TRUE(e2e::shell(env + " timeout -s KILL " +
                         std::to_string(kSecondsForAll) + " bash -c " +
                         e2e::quoted(script)));
  std::vector<Started> done;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const fs::path out = results / std::to_string(i);
    const std::string rc = read_file(out.string() + ".rc");
    done.push_back(
        {runs[i], read_file(out), rc.empty() ? -1 : std::atoi(rc.c_str())});
  }
  fs::remove_all(results);
  return done;
}

// A file's lines, each CR LF taken off.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      out.push_back(bytes.substr(at));
      break;
    }
    out.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// The text of file n: lines that name it, each holding the find text.
std::string text_of(int n, const std::string& word) {
  std::string out;
  for (int line = 1; line <= 40; ++line) {
    out += "file " + std::to_string(n) + " line " + std::to_string(line) + " " +
           word + "\r\n";
  }
  return out;
}

class RunsAtOnce : public ::testing::Test {
 protected:
  void SetUp() override {
    if (e2e::wrapped()) {
      GTEST_SKIP() << "runs at once are bound to timing";
    }
  }
  e2e::Scratch dir_;
  [[nodiscard]] fs::path results() const { return dir_.path() / "results"; }
  [[nodiscard]] fs::path work() const { return dir_.path() / "work"; }
};

// 16 runs on 16 files and then 4 runs on one file, started together, a few
// rounds: every file ends as its own text rewritten, the copy is gone, and
// nothing is printed. Runs on one file end as if one had run after the
// other: the first replaces, the others find nothing more to replace.
TEST_F(RunsAtOnce, TxtswapRunsInOneDirectoryEachRewriteTheirOwnFile) {
  fs::create_directories(work());
  for (int round = 0; round < 3; ++round) {
    std::vector<std::vector<std::string>> runs;
    for (int n = 1; n <= 16; ++n) {
      const std::string name = "F" + std::to_string(n) + ".TXT";
      write_file(work() / name, text_of(n, "old"));
      runs.push_back({"txtswap", name, "OLD", "NEW"});
    }
    for (const Started& s : at_once(work(), results(), runs)) {
      EXPECT_EQ(s.status, 0) << s.words[1];
      EXPECT_EQ(s.out, "") << s.words[1];
    }
    for (int n = 1; n <= 16; ++n) {
      EXPECT_EQ(read_file(work() / ("F" + std::to_string(n) + ".TXT")),
                text_of(n, "NEW"))
          << "round " << round << ", file " << n;
    }

    write_file(work() / "ONE.TXT", text_of(0, "old"));
    const std::vector<std::vector<std::string>> same(
        4, {"txtswap", "ONE.TXT", "OLD", "NEW"});
    for (const Started& s : at_once(work(), results(), same)) {
      EXPECT_EQ(s.status, 0);
      EXPECT_EQ(s.out, "");
    }
    EXPECT_EQ(read_file(work() / "ONE.TXT"), text_of(0, "NEW"));
    EXPECT_FALSE(fs::exists(work() / "~TXTSWAP.TMP")) << round;
    fs::remove(work() / "ONE.TXT");
  }
}

// The interpreter TXTSWAP starts does not hold the directory's turn: no
// descriptor of the directory reaches it, so a program it leaves running
// cannot keep other runs waiting.
TEST_F(RunsAtOnce, TheInterpreterDoesNotInheritTheTurn) {
  fs::create_directories(work());
  const fs::path listing = dir_.path() / "fds.txt";
  const fs::path interpreter = dir_.path() / "show_fds";
  write_file(interpreter, "#!/bin/sh\nls -l /proc/$$/fd > " +
                              e2e::quoted(listing.string()) + "\n");
  fs::permissions(interpreter, fs::perms::owner_all);
  write_file(work() / "T.TXT", "a\r\n");
  e2e::RunOptions options;
  options.cwd = work();
  options.env["COMSPEC"] = interpreter.string();
  e2e::run(e2e::program("txtswap"), {"T.TXT", "A", "B"}, options);
  const std::string fds = read_file(listing);
  ASSERT_NE(fds, "");
  EXPECT_EQ(fds.find("-> " + fs::canonical(work()).string() + "\n"),
            std::string::npos)
      << fds;
}

// 50 runs of `daydir F L` at once: the built name and .001 to .049, each
// made once, and 100 whole records in the log, one announcing record per
// run and one success record per directory.
TEST_F(RunsAtOnce, DaydirRunsNumberTheirDirectoriesAndLogEveryRecordWhole) {
  fs::create_directories(work());
  for (int round = 0; round < 2; ++round) {
    const std::vector<std::vector<std::string>> runs(50,
                                                     {"daydir", "ddmonyy F L"});
    for (const Started& s :
         at_once(work(), results(), runs, "2026-03-04 10:11:12")) {
      EXPECT_EQ(s.status, 0);
      EXPECT_EQ(s.out, "");
    }
    std::vector<std::string> wanted{"04MAR26"};
    for (int n = 1; n <= 49; ++n) {
      wanted.push_back("04MAR26." + std::to_string(1000 + n).substr(1));
    }
    std::vector<std::string> made = entries(work());
    made.erase(std::remove(made.begin(), made.end(), "DAYDIR.LOG"), made.end());
    EXPECT_EQ(made, wanted) << round;

    const std::string log = read_file(work() / "DAYDIR.LOG");
    ASSERT_EQ(log.substr(log.size() - 2), "\r\n");
    std::map<std::string, int> records;
    for (const std::string& line : lines_of(log)) {
      ++records[line];
    }
    const std::string stamp = "03-04-2026 10:11:12 ";
    std::map<std::string, int> expected{
        {stamp + "Attempting to create directory '04MAR26'", 50}};
    for (const std::string& name : wanted) {
      expected[stamp + "Directory '" + name + "' successfully created"] = 1;
    }
    EXPECT_EQ(records, expected) << round;
    for (const std::string& name : wanted) {
      fs::remove(work() / name);
    }
    fs::remove(work() / "DAYDIR.LOG");
  }
}

// ROWPICK reads a file while TXTSWAP runs rewrite it again and again: every
// ROWPICK run ends with status 0, and each row it shows holds the old or
// the new text of that line (or the start of it, at the end of what was
// written so far), or it says how many lines there were.
TEST_F(RunsAtOnce, RowpickReadingWhileTxtswapRewritesSeesOldOrNewLines) {
  fs::create_directories(work());
  std::string text;
  for (int line = 1; line <= 3000; ++line) {
    text += "row " + std::to_string(line) + " OLD\r\n";
  }
  write_file(work() / "BIG.TXT", text);
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < 10; ++i) {
    runs.push_back({"txtswap", "BIG.TXT", i % 2 == 0 ? "OLD" : "NEW",
                    i % 2 == 0 ? "NEW" : "OLD"});
    for (int k = 0; k < 4; ++k) {
      runs.push_back({"rowpick", "BIG.TXT 2500"});
    }
  }
  for (const Started& s : at_once(work(), results(), runs)) {
    EXPECT_EQ(s.status, 0) << s.words[0];
    if (s.words[0] == "txtswap") {
      EXPECT_EQ(s.out, "");
      continue;
    }
    if (s.out.rfind("Invalid - File only contains ", 0) == 0) {
      continue;
    }
    const std::vector<std::string> rows = lines_of(s.out);
    ASSERT_EQ(rows.size(), 5U) << s.out;
    for (int k = 0; k < 5; ++k) {
      const std::string number = std::to_string(2498 + k);
      const std::string& row = rows[static_cast<std::size_t>(k)];
      const std::string lead = " " + number + " ";
      ASSERT_EQ(row.rfind(lead, 0), 0U) << row;
      const std::string shown = row.substr(lead.size());
      const std::string old_line = "row " + number + " OLD";
      const std::string new_line = "row " + number + " NEW";
      EXPECT_TRUE(old_line.rfind(shown, 0) == 0 ||
                  new_line.rfind(shown, 0) == 0)
          << row;
    }
  }
  // The rewrites took their turns in some order: the file is the whole
  // text with every line old, or every line new.
  std::string all_new = text;
  for (std::size_t at = all_new.find("OLD"); at != std::string::npos;
       at = all_new.find("OLD", at)) {
    all_new.replace(at, 3, "NEW");
  }
  const std::string end = read_file(work() / "BIG.TXT");
  EXPECT_TRUE(end == text || end == all_new);
  EXPECT_EQ(entries(work()), std::vector<std::string>{"BIG.TXT"});
}

// DAYDIR R and DAYDIR on one name, raced in pairs: each run reports what
// the system answered (made, removed, taken, missing) and nothing else is
// removed; the log holds every record whole.
TEST_F(RunsAtOnce, DaydirRemovingWhileAnotherCreatesReportsTheSystemsAnswer) {
  fs::create_directories(work() / "KEEP");
  write_file(work() / "KEEP" / "A.TXT", "kept\r\n");
  fs::create_directories(work() / "04MAR26X");
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < 20; ++i) {
    runs.push_back({"daydir", "ddmonyy L"});
    runs.push_back({"daydir", "ddmonyy R L"});
  }
  int records = 0;
  for (const Started& s :
       at_once(work(), results(), runs, "2026-03-04 10:11:12")) {
    EXPECT_EQ(s.status, 0);
    const bool removal = s.words[1].find('R') != std::string::npos;
    if (removal) {
      EXPECT_TRUE(s.out.empty() || s.out == kMissing) << s.out;
    } else {
      EXPECT_TRUE(s.out.empty() || s.out == kTaken) << s.out;
    }
    records += 2;
  }
  EXPECT_EQ(read_file(work() / "KEEP" / "A.TXT"), "kept\r\n");
  EXPECT_TRUE(fs::is_directory(work() / "04MAR26X"));
  for (const std::string& e : entries(work())) {
    EXPECT_TRUE(e == "KEEP" || e == "04MAR26X" || e == "04MAR26" ||
                e == "DAYDIR.LOG")
        << e;
  }
  const std::string stamp = "03-04-2026 10:11:12 ";
  const std::set<std::string> forms{
      stamp + "Attempting to create directory '04MAR26'",
      stamp + "Directory '04MAR26' successfully created",
      stamp + "Attempting to remove the directory '04MAR26'",
      stamp + "Directory '04MAR26' successfully removed",
      stamp + "The directory does not exist.",
      stamp +
          "The directory has already been created.  Use a different creation "
          "specification\r     or remove the existing directory."};
  const std::vector<std::string> lines =
      lines_of(read_file(work() / "DAYDIR.LOG"));
  EXPECT_EQ(static_cast<int>(lines.size()), records);
  for (const std::string& line : lines) {
    EXPECT_TRUE(forms.count(line) == 1) << line;
  }
}

}  // namespace
