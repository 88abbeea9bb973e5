// Many runs of the programs at once in one directory, as on a server where
// many logins run one script or under `xargs -P`: TXTSWAP runs on many
// files and on one file, DAYDIR runs numbering and logging, ROWPICK reading
// while TXTSWAP rewrites, DAYDIR removing while another run creates. No
// file loses its text, no record is lost or torn, every run ends with
// status 0 in bounded time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"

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

// The environment of runs under a clock of libfaketime: the sanitizer's
// check of the order of libraries (which the preloaded clock upsets) off.
std::string clock_environment() {
  const char* asan = std::getenv("ASAN_OPTIONS");  // NOLINT
  return "env -u COMSPEC ASAN_OPTIONS=" +
         e2e::quoted(std::string(asan != nullptr ? asan : "") +
                     ":verify_asan_link_order=0");
}

// One program run among those started at once: its words and what it left.
struct Started {
  std::vector<std::string> words;  // program name, then its arguments
  std::string out;
  int status = -1;
};

// Starts every run at once in cwd (each as a shell's `&`; run i in the
// folder folders[i] of cwd, when given), under a frozen clock when `when`
// is given, and waits for all of them. Standard output and the status of
// each are kept in `results`, a folder outside cwd.
std::vector<Started> at_once(const fs::path& cwd, const fs::path& results,
                             const std::vector<std::vector<std::string>>& runs,
                             const std::string& when = {},
                             const std::vector<std::string>& folders = {}) {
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
    const std::string into =
        i < folders.size() ? "cd " + e2e::quoted(folders[i]) + " && " : "";
    script += "{ " + into + command + " </dev/null >" + out +
              " 2>&1; echo $? >" + out + ".rc; } &\n";
  }
  script += "wait\n";
  EXPECT_TRUE(e2e::shell(clock_environment() + " timeout -s KILL " +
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

// Every name under a folder, as paths relative to it.
std::set<std::string> all_names(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    out.insert(e.path().lexically_relative(dir).string());
  }
  return out;
}

// How long a shell command took, in seconds; it must succeed.
double seconds_for(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(e2e::shell(command)) << command;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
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

// Twenty runs, each from a folder of its own, each replacing its own word
// in one file that they name in different ways (from the folder above,
// through folders up and down again, through a link; by its long name and
// by its 8.3 one): the file ends with every word replaced, as after the runs
// one after the other, every run silent, and no copy or lock is left.
TEST_F(RunsAtOnce, RunsFromTheirOwnFoldersOnOneFileEndInASerialOrder) {
  // Long host names and links are the Linux build's (on Windows a name is
  // the file system's own, and cmd.exe's COPY is what reads a link).
  const bool on_linux = !e2e::on_wine();
  const std::string file = on_linux ? "target.text" : "T.TXT";
  const std::string dos = on_linux ? "TARGET.TEX" : "T.TXT";
  fs::create_directories(work());
  std::string text;
  std::string wanted;
  std::vector<std::string> folders;
  std::vector<std::vector<std::string>> runs;
  std::set<std::string> kept{file};
  for (int k = 10; k < 30; ++k) {
    const std::string n = std::to_string(k);
    text += "line " + n + " W" + n + "\r\n";
    wanted += "line " + n + " X" + n + "\r\n";
    const std::string folder = "S" + n;
    fs::create_directories(work() / folder);
    kept.insert(folder);
    std::string name = "..\\" + (k % 2 == 0 ? dos : file);
    if (k % 3 == 1) {
      name = "..\\..\\WORK\\" + dos;
    } else if (k % 3 == 2 && on_linux) {
      fs::create_symlink("../" + file, work() / folder / "L.TXT");
      kept.insert(folder + "/L.TXT");
      name = "L.TXT";
    }
    folders.push_back(folder);
    runs.push_back({"txtswap", name, "W" + n, "X" + n});
  }
  for (int round = 0; round < 3; ++round) {
    write_file(work() / file, text);
    for (const Started& s : at_once(work(), results(), runs, {}, folders)) {
      EXPECT_EQ(s.status, 0) << s.words[1];
      EXPECT_EQ(s.out, "") << s.words[1];
    }
    EXPECT_EQ(read_file(work() / file), wanted) << round;
    EXPECT_EQ(all_names(work()), kept) << round;
  }
}

// A help screen waiting at its page prompt holds no turn: another run in
// its folder copies and rewrites the same file meanwhile and ends. The
// help then ends as alone, silent after its pages, and no copy is left.
TEST_F(RunsAtOnce, ARunWhileAnotherShowsItsHelpFinishes) {
  fs::create_directories(work());
  write_file(work() / "T.TXT", "a old\r\n");
  const fs::path alone = dir_.path() / "alone";
  fs::create_directories(alone);
  write_file(alone / "T.TXT", "a old\r\n");
  const std::string txtswap = e2e::quoted(e2e::program("txtswap"));
  const std::string at = e2e::quoted(dir_.path().string());
  const std::string help_alone =
      e2e::output_of("cd " + e2e::quoted(alone.string()) + " && printf k | " +
                     txtswap + " T.TXT '?'");
  ASSERT_NE(help_alone, "");
  // The help's keys come through a pipe that stays empty until the other
  // run has ended.
  const std::string script =
      "cd " + at +
      "/work || exit 1\n"
      "mkfifo ../keys\n"
      "{ " +
      txtswap +
      " T.TXT '?' <../keys >../help.out 2>&1; } &\n"
      "exec 3>../keys\n"
      "for i in $(seq 200); do [ -s ../help.out ] && break; sleep 0.05; done\n"
      "timeout -s KILL 20 " +
      txtswap +
      " T.TXT OLD NEW </dev/null >../run.out 2>&1\n"
      "echo $? >../run.rc\n"
      "printf k >&3\n"
      "exec 3>&-\n"
      "wait\n";
  EXPECT_TRUE(e2e::shell("timeout -s KILL 60 bash -c " + e2e::quoted(script)));
  EXPECT_EQ(read_file(dir_.path() / "run.rc"), "0\n");
  EXPECT_EQ(read_file(dir_.path() / "run.out"), "");
  EXPECT_EQ(read_file(work() / "T.TXT"), "a NEW\r\n");
  EXPECT_EQ(read_file(dir_.path() / "help.out"), help_alone);
  EXPECT_EQ(entries(work()), std::vector<std::string>{"T.TXT"});
}

// A lock folder that a run left behind holds the next run up for a short
// while only: at once when its run was on this machine and has ended (a
// TXTSWAP killed during its copy), once it has stayed unchanged for ten
// seconds when it names a run of another machine. The next run then does
// its work and leaves no lock folder.
TEST_F(RunsAtOnce, ALockLeftByARunThatDiedHoldsNoOneUpForLong) {
  fs::create_directories(work());
  const fs::path killer = dir_.path() / "kill_parent";
  write_file(killer, "#!/bin/sh\nkill -KILL $PPID\n");
  fs::permissions(killer, fs::perms::owner_all);
  const std::string txtswap = e2e::quoted(e2e::program("txtswap"));
  const struct {
    const char* what;
    bool killed_here;  // else a lock of another machine
    double least;
    double most;
  } cases[] = {
      {"a run of this machine killed", true, 0, 3},
      {"a run of another machine", false, 9.5, 25},
  };
  for (const auto& c : cases) {
    if (c.killed_here && e2e::on_wine()) {
      continue;  // Wine's cmd.exe copies, whatever COMSPEC says
    }
    write_file(work() / "T.TXT", "a old\r\n");
    const std::string in = "cd " + e2e::quoted(work().string()) + " && ";
    if (c.killed_here) {
      e2e::shell("{ " + in + "COMSPEC=" + e2e::quoted(killer.string()) + " " +
                 txtswap + " T.TXT OLD NEW; } 2>/dev/null");
    } else {
      fs::create_directory(work() / "~TXTSWAP.LCK");
      write_file(work() / "~TXTSWAP.LCK" / "HOLDER",
                 "TURN L another-machine 4242 17 3\r\n");
    }
    ASSERT_TRUE(fs::exists(work() / "~TXTSWAP.LCK")) << c.what;
    const double took = seconds_for(in + "env -u COMSPEC timeout -s KILL 40 " +
                                    txtswap + " T.TXT OLD NEW >../out.txt");
    EXPECT_GE(took, c.least) << c.what;
    EXPECT_LE(took, c.most) << c.what;
    EXPECT_EQ(read_file(dir_.path() / "out.txt"), "") << c.what;
    EXPECT_EQ(read_file(work() / "T.TXT"), "a NEW\r\n") << c.what;
    EXPECT_EQ(entries(work()), std::vector<std::string>{"T.TXT"}) << c.what;
  }
}

// DAYDIR while another run (another machine's, whose lock keeps changing) holds
// the log's turn for longer than a run waits: after the wait (a minute, here on
// a clock twenty times as fast) the failure is reported and logged with its
// number, and nothing is made; the other run's lock is left alone.
TEST_F(RunsAtOnce, DaydirReportsALogWhoseTurnCannotBeHad) {
  fs::create_directories(work());
  std::string clock;
  for (const std::string& word : e2e::frozen_clock("+0 x20")) {
    clock += e2e::quoted(word) + " ";
  }
  const std::string script =
      "cd " + e2e::quoted(work().string()) +
      " || exit 1\n"
      "mkdir DAYDIR.LCK\n"
      "( i=0; while [ $i -lt 1200 ]; do i=$((i+1));"
      " printf 'TURN L another-machine 7 7 %s\\r\\n' $i >DAYDIR.LCK/HOLDER;"
      " sleep 0.02; done ) &\n"
      "sleep 0.2\n" +
      clock + e2e::quoted(e2e::program("daydir")) +
      " ddmonyy L </dev/null >../out.txt 2>&1\n"
      "kill $!\n"
      "wait\n";
  const double took =
      seconds_for(clock_environment() + " timeout -s KILL 40 bash -c " +
                  e2e::quoted(script));
  EXPECT_LT(took, 20);
  EXPECT_EQ(read_file(dir_.path() / "out.txt"),
            "DAYDIR FAILURE:  Error Code 70\r\n");
  const std::string log = read_file(work() / "DAYDIR.LOG");
  EXPECT_NE(log.find(" DAYDIR FAILURE:  Error Code 70\r     e-mail this "
                     "error code to "),
            std::string::npos)
      << log;
  EXPECT_EQ(e2e::text_lines(log).size(), 1U) << log;
  EXPECT_EQ(entries(work()),
            (std::vector<std::string>{"DAYDIR.LCK", "DAYDIR.LOG"}));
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
// run and one success record per directory. The log is new, or holds an
// earlier record and a Ctrl-Z, where a single run writes its records.
TEST_F(RunsAtOnce, DaydirRunsNumberTheirDirectoriesAndLogEveryRecordWhole) {
  fs::create_directories(work());
  const std::string earlier = "earlier record";
  for (int round = 0; round < 3; ++round) {
    const bool ctrl_z = round == 1;
    if (ctrl_z) {
      write_file(work() / "DAYDIR.LOG", earlier + "\r\n\x1a");
    }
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
    for (const std::string& line : e2e::text_lines(log)) {
      ++records[line];
    }
    const std::string stamp = "03-04-2026 10:11:12 ";
    std::map<std::string, int> expected{
        {stamp + "Attempting to create directory '04MAR26'", 50}};
    if (ctrl_z) {
      ASSERT_EQ(log.substr(0, earlier.size() + 2), earlier + "\r\n");
      expected[earlier] = 1;
    }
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
    const std::vector<std::string> rows = e2e::text_lines(s.out);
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
      e2e::text_lines(read_file(work() / "DAYDIR.LOG"));
  EXPECT_EQ(static_cast<int>(lines.size()), records);
  for (const std::string& line : lines) {
    EXPECT_TRUE(forms.count(line) == 1) << line;
  }
}

}  // namespace
