// End-to-end tests of the built stand-in interpreter: COPY as an exact,
// whole-file replacement found by DOS names, symbolic links replaced rather
// than written through, messages redirected, and failures that leave either
// everything as it was or no destination at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kOneCopied = "        1 file(s) copied\r\n";
const std::string kNoneCopied = "        0 file(s) copied\r\n";

class Minicmd : public ::testing::Test {
 protected:
  // Runs "minicmd /C <command>" in the scratch directory.
  e2e::Run command(const std::string& text,
                   const std::vector<std::string>& prefix = {}) {
    e2e::RunOptions options;
    options.cwd = dir_.path();
    options.prefix = prefix;
    return e2e::run(e2e::program("minicmd"), {"/C " + text}, options);
  }
  // Removes everything in the scratch directory.
  void clear() const {
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      fs::remove_all(e.path());
    }
  }
  // The names in the scratch directory, sorted.
  [[nodiscard]] std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  e2e::Scratch dir_;
};

TEST_F(Minicmd, CopiesEveryByteAndReplacesTheDestination) {
  std::string large;
  for (int i = 0; i < 300000; ++i) {
    large.push_back(static_cast<char>(i * 7 % 256));
  }
  const std::vector<std::string> contents = {
      "", std::string("A\r\nB\0C\rD\nE\x1a after the end", 24), large};
  for (const std::string& bytes : contents) {
    dir_.write("login.bat", bytes);
    dir_.write("~txtswap.tmp", std::string(400000, 'x'));
    const e2e::Run r = command("COPY LOGIN.BAT ~txtswap.tmp");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kOneCopied);
    EXPECT_EQ(dir_.read("~txtswap.tmp"), bytes);
    EXPECT_EQ(names(), (std::vector<std::string>{"login.bat", "~txtswap.tmp"}));
  }
}

TEST_F(Minicmd, FindsNamesAsTheProgramsDo) {
  struct Case {
    std::string command;
    std::string destination;  // the host name that must hold the copy
  };
  const std::vector<Case> cases = {
      {"COPY LOGIN.BAT ~txtswap.tmp", "~TXTSWAP.TMP"},  // existing, any case
      {"COPY REPORT.TEX OUT.TXT", "OUT.TXT"},           // report.text
      {"COPY SUB\\INNER.TXT new.txt", "new.txt"},       // sub/Inner.txt
      {"COPY C:LOGIN.BAT SUB", "sub/login.bat"},        // into a directory
  };
  for (const Case& c : cases) {
    clear();
    dir_.write("login.bat", "login");
    dir_.write("report.text", "login");
    dir_.write("~TXTSWAP.TMP", "old");
    fs::create_directories(dir_.path() / "sub");
    dir_.write("sub/Inner.txt", "login");
    const e2e::Run r = command(c.command);
    EXPECT_EQ(r.out, kOneCopied) << c.command;
    EXPECT_EQ(dir_.read(c.destination), "login") << c.command;
    EXPECT_EQ(
        names().size(),
        c.destination == "OUT.TXT" || c.destination == "new.txt" ? 5U : 4U)
        << c.command << ": only the destination may be new";
  }
}

TEST_F(Minicmd, ASymbolicLinkIsReplacedNotWrittenThrough) {
  dir_.write("login.bat", "new bytes");
  dir_.write("victim.txt", "keep me");
  fs::create_symlink("victim.txt", dir_.path() / "~txtswap.tmp");
  const e2e::Run r = command("COPY LOGIN.BAT ~txtswap.tmp");
  EXPECT_EQ(r.out, kOneCopied);
  EXPECT_EQ(dir_.read("victim.txt"), "keep me");
  EXPECT_FALSE(fs::is_symlink(dir_.path() / "~txtswap.tmp"));
  EXPECT_EQ(dir_.read("~txtswap.tmp"), "new bytes");
}

TEST_F(Minicmd, MessagesGoWhereTheyAreRedirected) {
  struct Case {
    std::string redirection;
    std::string out;   // on standard output
    std::string file;  // in MSG.TXT afterwards ("-": no such file)
  };
  const std::vector<Case> cases = {
      {"", kOneCopied, "-"},
      {" > NUL", "", "-"},
      {">nul", "", "-"},
      {" > NUL.TXT", "", "-"},
      {" > MSG.TXT", "", kOneCopied},
      {" >> MSG.TXT", "", "earlier\r\n" + kOneCopied},
  };
  for (const Case& c : cases) {
    fs::remove(dir_.path() / "MSG.TXT");
    if (c.redirection.find(">>") != std::string::npos) {
      dir_.write("MSG.TXT", "earlier\r\n");
    }
    dir_.write("a.txt", "a");
    const e2e::Run r = command("COPY A.TXT B.TXT" + c.redirection);
    EXPECT_EQ(r.status, 0) << c.redirection;
    EXPECT_EQ(r.out, c.out) << c.redirection;
    EXPECT_EQ(dir_.exists("MSG.TXT") ? dir_.read("MSG.TXT") : "-", c.file)
        << c.redirection;
    EXPECT_EQ(dir_.read("B.TXT"), "a");
    fs::remove(dir_.path() / "B.TXT");
  }
}

// Standard output a pipe that no one reads: the copy is made, the message
// cannot be written, and the status says so (1, not the end by a signal).
TEST_F(Minicmd, AClosedOutputPipeIsAFailureNotASignal) {
  const std::vector<std::string> closed_pipe = {
      "python3", "-c",
      "import os, signal, sys\n"
      "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
      "r, w = os.pipe()\n"
      "os.close(r)\n"
      "os.dup2(w, 1)\n"
      "os.execv(sys.argv[1], sys.argv[1:])\n"};
  dir_.write("a.txt", "a");
  EXPECT_EQ(command("COPY A.TXT B.TXT", closed_pipe).status, 1);
  EXPECT_EQ(dir_.read("B.TXT"), "a");
  EXPECT_EQ(command("COPY A.TXT C.TXT > NUL", closed_pipe).status, 0);
}

TEST_F(Minicmd, AMissingSourceChangesNothing) {
  e2e::Run r = command("COPY MISSING.BAT ~txtswap.tmp");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "File not found - MISSING.BAT\r\n" + kNoneCopied);
  EXPECT_TRUE(names().empty());

  dir_.write("~txtswap.tmp", "from an earlier run");
  r = command("COPY MISSING.BAT ~txtswap.tmp > NUL");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir_.read("~txtswap.tmp"), "from an earlier run");
}

TEST_F(Minicmd, AMissingDirectoryChangesNothing) {
  dir_.write("a.txt", "a");
  const e2e::Run r = command("COPY A.TXT NODIR\\B.TXT");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Path not found - NODIR\\B.TXT\r\n" + kNoneCopied);
  EXPECT_EQ(names(), std::vector<std::string>{"a.txt"});
}

TEST_F(Minicmd, TheNulDeviceIsEmptyAndKeepsNothing) {
  dir_.write("a.txt", "a");
  EXPECT_EQ(command("COPY A.TXT NUL").out, kOneCopied);
  EXPECT_EQ(names(), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(command("COPY NUL A.TXT").out, kOneCopied);
  EXPECT_EQ(dir_.read("a.txt"), "");
}

TEST_F(Minicmd, AFileCopiedOntoItselfIsLeftAsItIs) {
  dir_.write("login.bat", "bytes");
  for (const char* text : {"COPY LOGIN.BAT login.bat", "COPY LOGIN.BAT ."}) {
    const e2e::Run r = command(text);
    EXPECT_EQ(r.status, 1) << text;
    EXPECT_NE(r.out.find("onto itself"), std::string::npos) << r.out;
    EXPECT_EQ(dir_.read("login.bat"), "bytes");
    EXPECT_EQ(names(), std::vector<std::string>{"login.bat"});
  }
}

TEST_F(Minicmd, ACopyThatCannotBeFinishedLeavesNoDestination) {
  // A file size limit makes the writes fail part of the way through, as a
  // full disk would.
  const std::vector<std::string> limited = {
      "/bin/sh", "-c", "ulimit -f 8 && trap '' XFSZ && exec \"$0\" \"$@\""};
  dir_.write("big.dat", std::string(1 << 20, 'b'));
  dir_.write("~txtswap.tmp", "an older copy");
  const e2e::Run r = command("COPY BIG.DAT ~txtswap.tmp", limited);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("could not be finished"), std::string::npos) << r.out;
  EXPECT_EQ(names(), std::vector<std::string>{"big.dat"});
}

TEST_F(Minicmd, APatternJoinsTheMatchingFilesInNameOrder) {
  dir_.write("b.bat", "B");
  dir_.write("a.bat", "A");
  dir_.write("c.txt", "C");
  const e2e::Run r = command("COPY *.BAT ALL.TMP");
  EXPECT_EQ(r.out, kOneCopied);
  EXPECT_EQ(dir_.read("ALL.TMP"), "AB");
}

TEST_F(Minicmd, WhatItDoesNotUnderstandIsSaid) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"/C DIR"}, "Unknown command - DIR\r\n"},
      {{"COPY A B"}, "Usage: minicmd /C command\r\n"},
      {{"/C COPY"}, "COPY takes a source and a destination\r\n"},
      {{"/C COPY A B >"}, "No file named after the redirection\r\n"},
  };
  for (const Case& c : cases) {
    e2e::RunOptions options;
    options.cwd = dir_.path();
    const e2e::Run r = e2e::run(e2e::program("minicmd"), c.args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_EQ(command("").status, 0);  // no command: nothing to do
}

}  // namespace
