// The programs in directories set up against them: symbolic links planted
// under the names they write, targets that are links, host names with
// blanks or bytes 128 to 255, and current directories too deep for a host
// path. Each run ends with the usual result or a numbered error, and no
// text is lost or written where it was not meant to go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kCopy = e2e::copy_name();
const std::string kText = "one\r\ntwo\r\nthree\r\n";

// Runs a built program in a directory with the stand-in interpreter beside
// it; a hang is killed and shows as a status other than 0.
e2e::Run run_program(const fs::path& cwd, const std::string& name,
                     const std::vector<std::string>& args,
                     std::vector<std::string> prefix = {}) {
  e2e::RunOptions options;
  options.cwd = cwd;
  options.env["COMSPEC"] = std::nullopt;
  options.prefix = {"timeout", "-s", "KILL", "120"};
  options.prefix.insert(options.prefix.end(), prefix.begin(), prefix.end());
  return e2e::run(e2e::program(name), args, options);
}

using e2e::output_of;
using e2e::read_file;
using e2e::write_file;

std::string report(const std::string& message, const std::string& number) {
  return message + "\r\nError " + number + ":   0\r\n";
}

std::set<std::string> names(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    out.insert(entry.path().filename().string());
  }
  return out;
}

// The lines of a text, each with its CR LF.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    const auto stop = end == std::string::npos ? text.size() : end + 2;
    out.push_back(text.substr(start, stop - start));
    start = stop;
  }
  return out;
}

// ---- Symbolic links under the names the programs write.

// A link planted as the copy's name is replaced by the copy, wherever it
// points: at the target itself (written through, the copy would empty the
// target before reading it), or nowhere (the name it points to is not
// made).
TEST(PlantedCopyLink, ReplacedWhereverItPoints) {
  const struct {
    const char* what;
    const char* points_to;
  } cases[] = {
      {"the target", "t.txt"},
      {"nowhere", "made.txt"},
  };
  for (const auto& c : cases) {
    e2e::Scratch dir;
    dir.write("t.txt", kText);
    fs::create_symlink(c.points_to, dir.path() / kCopy);
    const e2e::Run r =
        run_program(dir.path(), "txtswap", {"t.txt", "two", "2"});
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(dir.read("t.txt"), "one\r\n2\r\nthree\r\n") << c.what;
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"t.txt"}) << c.what;
  }
}

// A target that is a link to the copy's name is the copy under another
// name: rewriting it would empty the text being read. It is refused as a
// file in use, and the copy keeps the whole text.
TEST(TargetLink, LinkToTheCopyIsRefusedAsInUse) {
  e2e::Scratch dir;
  dir.write(kCopy, kText);
  fs::create_symlink(kCopy, dir.path() / "link.txt");
  const e2e::Run r =
      run_program(dir.path(), "txtswap", {"link.txt", "two", "2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            report("Path File/Access Error - The File May Be In Use", "75"));
  EXPECT_EQ(dir.read(kCopy), kText);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
}

// A link that leads to no file is refused by every program, without a wait
// and without making anything: a dangling link is a missing file; a loop of
// links is a path that cannot be followed (76), which ROWPICK passes over
// in silence and which leaves TXTSWAP without its copy.
TEST(TargetLink, LinkToNoFileIsRefused) {
  const struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> links;  // name, target
    std::string rowpick;
  } cases[] = {
      {"dangling", {{"a.txt", "gone.txt"}}, "File Not Found - A.TXT \r\n"},
      {"a loop", {{"a.txt", "b.txt"}, {"b.txt", "a.txt"}}, ""},
  };
  for (const auto& c : cases) {
    e2e::Scratch dir;
    for (const auto& [name, target] : c.links) {
      fs::create_symlink(target, dir.path() / name);
    }
    const std::set<std::string> before = names(dir.path());
    const e2e::Run swap =
        run_program(dir.path(), "txtswap", {"a.txt", "a", "b"});
    EXPECT_EQ(swap.out, report("File Not Found - A.TXT", "53")) << c.what;
    const e2e::Run pick = run_program(dir.path(), "rowpick", {"a.txt", "1"});
    EXPECT_EQ(pick.out, c.rowpick) << c.what;
    EXPECT_EQ(names(dir.path()), before) << c.what;
  }
}

// The log may be linked on purpose (one log for many directories): DAYDIR
// appends through the link as a shell's ">>" does. The earlier text stays,
// both records arrive whole, and the link stays a link; a link to a log not
// yet made makes it where the link points.
TEST(LogLink, RecordsAppendedToTheFileItNames) {
  for (const bool earlier : {true, false}) {
    e2e::Scratch dir;
    fs::create_directories(dir.path() / "logs");
    fs::create_directories(dir.path() / "work");
    if (earlier) {
      dir.write("logs/all.log", "earlier\r\n");
    }
    fs::create_symlink("../logs/all.log", dir.path() / "work" / "DAYDIR.LOG");
    const e2e::Run r = run_program(dir.path() / "work", "daydir", {"L"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "work" / "DAYDIR.LOG"));
    const auto lines = lines_of(dir.read("logs/all.log"));
    ASSERT_EQ(lines.size(), earlier ? 3U : 2U);
    if (earlier) {
      EXPECT_EQ(lines.front(), "earlier\r\n");
    }
    EXPECT_TRUE(lines[lines.size() - 2].ends_with(
        " Attempting to create directory '" + lines.back().substr(31, 8) +
        "'\r\n"));
    EXPECT_TRUE(lines.back().ends_with("' successfully created\r\n"));
  }
}

// ---- Host names the 8.3 lookup cannot or can only partly express.

// A blank ends the file name on the command line, so a host file whose
// name holds one cannot be named: each program reports the first word as
// a missing file and the file is untouched.
TEST(HostNames, NameWithABlankCannotBeNamed) {
  e2e::Scratch dir;
  dir.write("my file.txt", kText);
  const e2e::Run swap =
      run_program(dir.path(), "txtswap", {"my file.txt", "one", "1"});
  EXPECT_EQ(swap.out, report("File Not Found - MY", "53"));
  const e2e::Run pick =
      run_program(dir.path(), "rowpick", {"my file.txt", "1"});
  EXPECT_EQ(pick.out, "File Not Found - MY \r\n");
  EXPECT_EQ(dir.read("my file.txt"), kText);
  EXPECT_EQ(names(dir.path()), std::set<std::string>{"my file.txt"});
}

// Bytes 128 to 255 are ordinary name bytes, never changed in case: a file
// is found under its own bytes, and a missing one is named byte for byte.
TEST(HostNames, BytesAbove127AreOrdinaryNameBytes) {
  e2e::Scratch dir;
  const std::string name = "caf\x82\xff.txt";
  dir.write(name, kText);
  const e2e::Run swap =
      run_program(dir.path(), "txtswap", {"CAF\x82\xff.TXT", "one", "1"});
  EXPECT_EQ(swap.out, "");
  EXPECT_EQ(dir.read(name), "1\r\ntwo\r\nthree\r\n");
  const e2e::Run pick = run_program(dir.path(), "rowpick", {name, "3"});
  EXPECT_NE(pick.out.find(" 3 three\r\n"), std::string::npos) << pick.out;
  const e2e::Run missing =
      run_program(dir.path(), "rowpick", {"caf\x83.txt", "3"});
  EXPECT_EQ(missing.out, "File Not Found - CAF\x83.TXT \r\n");
  EXPECT_EQ(names(dir.path()), std::set<std::string>{name});
}

// ---- Current directories the 8.3 names cannot express, and deep ones.

// The everyday run of every program in a directory holding t.txt (kText):
// TXTSWAP rewrites a line, ROWPICK shows it, DAYDIR makes and then removes
// today's directory with its log, the interpreter copies the file.
void every_program_works(const fs::path& cwd) {
  e2e::Run r = run_program(cwd, "txtswap", {"t.txt", "two", "2"});
  EXPECT_EQ(r.out, "");
  r = run_program(cwd, "rowpick", {"t.txt", "2"});
  EXPECT_NE(r.out.find(" 2 2\r\n"), std::string::npos) << r.out;
  r = run_program(cwd, "daydir", {"L"});
  EXPECT_EQ(r.out, "");
  r = run_program(cwd, "daydir", {"R", "L"});
  EXPECT_EQ(r.out, "");
  r = run_program(cwd, "minicmd", {"/C", "COPY", "t.txt", "u.txt"});
  EXPECT_EQ(r.out, "        1 file(s) copied\r\n");
  EXPECT_EQ(names(cwd),
            (std::set<std::string>{"DAYDIR.LOG", "U.TXT", "t.txt"}));
  EXPECT_EQ(lines_of(read_file(cwd / "DAYDIR.LOG")).size(), 4U);
  EXPECT_EQ(read_file(cwd / "U.TXT"), "one\r\n2\r\nthree\r\n");
}

// Directory names with blanks, with a byte above 127, without any 8.3 form,
// and a nesting whose host path is 4000 bytes long: the names are reached
// through the host's own current directory.
TEST(HostileCurrentDirectory, EveryProgramWorks) {
  std::string deep;
  while (deep.size() < 4000) {
    deep += std::string(60, 'd') + "/";
  }
  for (const std::string& sub :
       {std::string("my dir"), std::string("caf\x82"),
        std::string("archive.tar.gz"), std::string(".hidden"), deep}) {
    SCOPED_TRACE(sub.substr(0, 20));
    e2e::Scratch dir;
    const fs::path cwd = dir.path() / sub;
    fs::create_directories(cwd);
    write_file(cwd / "t.txt", kText);
    every_program_works(cwd);
  }
}

// A directory nested so deep that its host path is longer than the host
// takes in one name (about 6000 bytes): it is made and entered in two steps
// of 3000 bytes, and removed by rm, which walks any depth.
class TooDeep {
 public:
  TooDeep() {
    while (half_.size() < 3000) {
      half_ += std::string(60, 'd') + "/";
    }
    fs::create_directories(dir_.path() / half_);
    made_ = shell("mkdir -p " + half_ + " && printf 'one\\r\\ntwo\\r\\n' > " +
                  half_ + "t.txt");
  }
  TooDeep(const TooDeep&) = delete;
  TooDeep& operator=(const TooDeep&) = delete;
  ~TooDeep() { (void)shell("rm -rf " + half_); }
  [[nodiscard]] bool made() const { return made_; }
  // Runs a program in the deep directory.
  [[nodiscard]] e2e::Run run(const std::string& name,
                             const std::vector<std::string>& args) const {
    return run_program(dir_.path() / half_, name, args,
                       {"bash", "-c", "cd \"$0\" && exec \"$@\"", half_});
  }
  // What is there afterwards: the entries, then the text of t.txt.
  [[nodiscard]] std::string contents() const {
    return output_of("bash -c 'cd " + (dir_.path() / half_).string() +
                     " && cd " + half_ + " && ls -A && cat t.txt'");
  }

 private:
  [[nodiscard]] bool shell(const std::string& command) const {
    const std::string line =
        "cd " + (dir_.path() / half_).string() + " && " + command;
    return std::system(line.c_str()) == 0;  // NOLINT(cert-env33-c)
  }
  e2e::Scratch dir_;
  std::string half_;
  bool made_ = false;
};

// There every name the programs build is too long for the host: each gives
// its error for a missing path, and nothing is made or changed.
TEST(HostileCurrentDirectory, DeeperThanAHostPathIsAMissingPath) {
  const TooDeep deep;
  ASSERT_TRUE(deep.made());
  const struct {
    const char* program;
    std::vector<std::string> args;
    std::string out;  // the start of the output
  } cases[] = {
      {"txtswap", {"t.txt", "one", "1"}, report("Path Not Found", "76")},
      {"rowpick", {"t.txt", "1"}, ""},
      {"daydir", {}, "The directory does not exist.\r\n"},
      {"daydir", {"R"}, "The directory does not exist.\r\n"},
      {"daydir",
       {"L"},
       "\r\nPath not found in line 0 of module DAYDIR   at address "},
      {"minicmd",
       {"/C", "COPY", "t.txt", "u.txt"},
       "File not found - t.txt\r\n"},
  };
  for (const auto& c : cases) {
    const e2e::Run r = deep.run(c.program, c.args);
    // The interpreter's status tells a failed command, as a shell's does.
    EXPECT_EQ(r.status, std::string(c.program) == "minicmd" ? 1 : 0)
        << c.program;
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.program;
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "") << c.program;
    }
  }
  EXPECT_EQ(deep.contents(), "t.txt\none\r\ntwo\r\n");
}

}  // namespace
