// End-to-end tests of the built stand-in interpreter: COPY as an exact,
// whole-file replacement found by DOS names, symbolic links replaced rather
// than written through, messages redirected, and failures that leave either
// everything as it was or no destination at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/e2e_support.h"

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

// A copy is readable by no more users than its source, whatever the
// earlier destination allowed; its owner may write it, and the mask of the
// run still narrows it.
TEST_F(Minicmd, TheCopyIsNoMoreOpenThanItsSource) {
  const struct {
    fs::perms source;
    fs::perms copy;
  } cases[] = {
      {fs::perms::owner_read | fs::perms::owner_write,
       fs::perms::owner_read | fs::perms::owner_write},
      {fs::perms::owner_read,  // a read-only file's copy can be replaced
       fs::perms::owner_read | fs::perms::owner_write},
      {fs::perms::owner_read | fs::perms::group_read,
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
           fs::perms::others_read,
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
           fs::perms::others_read},
  };
  for (const auto& c : cases) {
    clear();
    dir_.write("secret.txt", "private\r\n");
    dir_.write("~txtswap.tmp", "an earlier copy");
    fs::permissions(dir_.path() / "~txtswap.tmp", fs::perms::all);
    fs::permissions(dir_.path() / "secret.txt", c.source);
    const e2e::Run r = command("COPY SECRET.TXT ~txtswap.tmp",
                               {"sh", "-c", "umask 022; exec \"$0\" \"$@\""});
    EXPECT_EQ(r.out, kOneCopied);
    EXPECT_EQ(fs::status(dir_.path() / "~txtswap.tmp").permissions(), c.copy)
        << static_cast<int>(c.source);
    EXPECT_EQ(dir_.read("~txtswap.tmp"), "private\r\n");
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
      {"COPY SUB\\INNER.TXT new.txt", "NEW.TXT"},       // sub/Inner.txt
      {"COPY C:LOGIN.BAT SUB", "sub/LOGIN.BAT"},        // into a directory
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
        c.destination == "OUT.TXT" || c.destination == "NEW.TXT" ? 5U : 4U)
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

// A separator at the end of a destination names a directory: one that is
// not there, or a file, is never made or replaced.
TEST_F(Minicmd, AMissingDirectoryChangesNothing) {
  dir_.write("a.txt", "a");
  dir_.write("b.txt", "b");
  for (const std::string destination :
       {"NODIR\\B.TXT", "NODIR\\", "nodir/", "b.txt\\"}) {
    const e2e::Run r = command("COPY A.TXT " + destination);
    EXPECT_EQ(r.status, 1) << destination;
    EXPECT_EQ(r.out, "Path not found - " + destination + "\r\n" + kNoneCopied);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(dir_.read("b.txt"), "b");
  }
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

TEST_F(Minicmd, NewFilesGetTheirDosNames) {
  const struct {
    std::string destination;  // as typed
    std::string made;         // the host name made
  } cases[] = {
      {"verylongname", "VERYLONG.NAM"}, {"report.text", "REPORT.TEX"},
      {"~txtswap.tmp", "~TXTSWAP.TMP"}, {"abcdefghij", "ABCDEFGH.IJ"},
      {"sub\\new.txt", "sub/NEW.TXT"},
  };
  for (const auto& c : cases) {
    clear();
    dir_.write("a.txt", "a");
    fs::create_directory(dir_.path() / "sub");
    EXPECT_EQ(command("COPY a.txt " + c.destination).out, kOneCopied);
    EXPECT_EQ(dir_.read(c.made), "a") << c.destination;
    std::set<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
      all.insert(fs::relative(e.path(), dir_.path()).string());
    }
    EXPECT_EQ(all, (std::set<std::string>{"a.txt", "sub", c.made}))
        << c.destination;
  }
}

// A name the DOS rules refuse names no file: as a destination nothing is
// made, as a source nothing is found, even when a host entry has exactly
// that name.
TEST_F(Minicmd, NamesTheRulesRefuseAreNeverMade) {
  for (const std::string name :
       {"a.b.c", ".hidden", "x+y", "x;y", "x=y", "x[1]", "v.*", "b?.txt",
        "abcdefghi.txt", "verylongname.text"}) {
    clear();
    dir_.write("a.txt", "a");
    e2e::Run r = command("COPY a.txt " + name);
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out, "Invalid file name - " + name + "\r\n" + kNoneCopied);
    EXPECT_EQ(names(), std::vector<std::string>{"a.txt"}) << name;
    if (name.find_first_of("*?") == std::string::npos) {
      dir_.write(name, "host entry");
      r = command("COPY " + name + " b.txt");
      EXPECT_EQ(r.status, 1) << name;
      EXPECT_FALSE(dir_.exists("B.TXT")) << name;
    }
  }
}

// What is not an ordinary file or a link keeps its place: a device, a pipe,
// a socket, a directory. The device is a node of its own in the scratch
// directory (as /dev/full is), so that a failure never replaces one the
// machine uses.
TEST_F(Minicmd, DevicesPipesSocketsAndDirectoriesAreNeverReplaced) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "need root: a device node of its own";
  }
  dir_.write("a.txt", "a");
  ASSERT_EQ(
      ::mknod((dir_.path() / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)),
      0);
  ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = (dir_.path() / "sock").string();
  ASSERT_LT(sock_path.size(), sizeof(addr.sun_path));
  std::memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  fs::create_directories(dir_.path() / "sub" / "a.txt");
  const struct {
    std::string destination;
    fs::path path;
    fs::file_type type;
  } cases[] = {
      {"full", dir_.path() / "full", fs::file_type::character},
      {"fifo", dir_.path() / "fifo", fs::file_type::fifo},
      {"sock", dir_.path() / "sock", fs::file_type::socket},
      {"sub", dir_.path() / "sub" / "a.txt", fs::file_type::directory},
  };
  for (const auto& c : cases) {
    const e2e::Run r = command("COPY a.txt " + c.destination);
    EXPECT_EQ(r.status, 1) << c.destination;
    EXPECT_NE(r.out.find("Access denied - "), std::string::npos) << r.out;
    EXPECT_EQ(fs::symlink_status(c.path).type(), c.type) << c.destination;
  }
  ::close(sock);
  EXPECT_EQ(names(),
            (std::vector<std::string>{"a.txt", "fifo", "full", "sock", "sub"}));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "sub" / "a.txt"));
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

// ---- TXTSWAP and the interpreter name the same file.

const std::string kCopied = "~TXTSWAP.TMP";

e2e::Run txtswap(const fs::path& cwd, const std::vector<std::string>& args) {
  e2e::RunOptions options;
  options.cwd = cwd;
  options.env["COMSPEC"] = std::nullopt;
  return e2e::run(e2e::program("txtswap"), args, options);
}

// Files whose DOS names collide: the copy is made of the file TXTSWAP then
// rewrites, so that each keeps its own text or gets its own rewritten.
TEST(CopyAndRewrite, NameTheSameFile) {
  const struct {
    const char* why;
    std::vector<std::string> files;  // host name, text, host name, text...
    std::vector<std::string> args;
    std::vector<std::string> after;  // host name and text, for each file
    const char* in = "";             // where TXTSWAP runs
  } cases[] = {
      {"an exact 8.3 name wins over a derived one",
       {"REPORT.TEX", "short x\r\n", "report.text", "long x\r\n"},
       {"report.text", "x", "y"},
       {"REPORT.TEX", "short Y\r\n", "report.text", "long x\r\n"}},
      {"a name without an extension",
       {"LONGFILE.NAM", "short x\r\n", "longfilename", "long x\r\n"},
       {"longfilename", "x", "y"},
       {"LONGFILE.NAM", "short Y\r\n", "longfilename", "long x\r\n"}},
      {"a long directory name on the way",
       {"longdirectory/REPORT.TEX", "short x\r\n", "longdirectory/report.text",
        "long x\r\n"},
       {"longdirectory\\report.text", "x", "y"},
       {"longdirectory/REPORT.TEX", "short Y\r\n", "longdirectory/report.text",
        "long x\r\n"}},
      {"removing empty lines",
       {"REPORT.TEX", "short\r\n\r\nx\r\n", "report.text", "long\r\n\r\n"},
       {"report.text", "/REMBLANK"},
       {"REPORT.TEX", "short\r\nx\r\n", "report.text", "long\r\n\r\n"}},
      {"two old copies: the one replaced is the one read, and both go",
       {"t.txt", "new x\r\n", "~TXTSWAP.TMP", "stale 1\r\n", "~txtswap.tmp",
        "stale 2\r\n"},
       {"t.txt", "x", "y"},
       {"t.txt", "new Y\r\n"}},
      {"an old copy under a long name",
       {"t.txt", "new x\r\n", "~txtswap.tmp", "stale\r\n"},
       {"t.txt", "x", "y"},
       {"t.txt", "new Y\r\n"}},
      {"the directory above the current one, beside one of its DOS name",
       {"Data/f.txt", "mine x\r\n", "DATA/F.TXT", "other x\r\n",
        "Data/sub/keep", "k"},
       {"..\\f.txt", "x", "y"},
       {"Data/f.txt", "mine Y\r\n", "DATA/F.TXT", "other x\r\n",
        "Data/sub/keep", "k"},
       "Data/sub"},
  };
  for (const auto& c : cases) {
    e2e::Scratch dir;
    for (std::size_t i = 0; i < c.files.size(); i += 2) {
      fs::create_directories((dir.path() / c.files[i]).parent_path());
      dir.write(c.files[i], c.files[i + 1]);
    }
    const e2e::Run r = txtswap(dir.path() / c.in, c.args);
    EXPECT_EQ(r.out, "") << c.why;
    std::set<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      if (e.is_regular_file()) {
        left.insert(fs::relative(e.path(), dir.path()).string());
      }
    }
    std::set<std::string> expected;
    for (std::size_t i = 0; i < c.after.size(); i += 2) {
      expected.insert(c.after[i]);
      EXPECT_EQ(dir.read(c.after[i]), c.after[i + 1]) << c.why;
    }
    EXPECT_EQ(left, expected) << c.why << ": the copy is deleted";
  }
}

// A host entry without an 8.3 form is not visible: its own name is refused
// by the name rules before anything is copied, an 8.3 name finds nothing
// (the copy fails, TXTSWAP finds no copy), and nothing is left behind.
TEST(CopyAndRewrite, AnEntryWithoutADosNameIsNotFound) {
  for (const std::string name : {"a.b.c", "abcdefghi.txt"}) {
    e2e::Scratch dir;
    dir.write(name, "x\r\n");
    const e2e::Run r = txtswap(dir.path(), {name, "x", "y"});
    EXPECT_EQ(r.out, "Bad File Name\r\nError 64:   0\r\n");
    const std::string short_name = name.substr(0, name.rfind('.'));
    const e2e::Run near = txtswap(dir.path(), {short_name, "x", "y"});
    std::string shown = short_name;
    std::transform(shown.begin(), shown.end(), shown.begin(), ::toupper);
    EXPECT_EQ(near.out, "File Not Found - " + shown + "\r\nError 53:   0\r\n");
    EXPECT_EQ(e2e::entries(dir.path()), std::vector<std::string>{name});
    EXPECT_EQ(dir.read(name), "x\r\n");
  }
}

// ---- A copy killed at any moment.

// The interpreter started without waiting for it.
class Started {
 public:
  Started(const fs::path& cwd, const std::string& command) {
    std::vector<std::string> words{e2e::program("minicmd"), "/C " + command};
    std::vector<char*> argv = e2e::c_strings(words);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    if (::posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) !=
        0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&fa);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  ~Started() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      end();
    }
  }
  [[nodiscard]] pid_t pid() const { return pid_; }
  // Waits for the end; true when the program was ended by the signal.
  bool end() {
    int status = 0;
    while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFSIGNALED(status);
  }
  // The size of a file without a name that the program has open in dir,
  // or -1 while it has none.
  [[nodiscard]] long unnamed_file_size(const fs::path& dir) const {
    std::error_code ec;
    const fs::path fds = "/proc/" + std::to_string(pid_) + "/fd";
    for (const auto& fd : fs::directory_iterator(fds, ec)) {
      const std::string target = fs::read_symlink(fd.path(), ec).string();
      if (!ec && target.rfind(dir.string() + "/", 0) == 0 &&
          target.find("(deleted)") != std::string::npos) {
        struct stat st {};
        if (::stat(fd.path().c_str(), &st) == 0) {
          return static_cast<long>(st.st_size);
        }
      }
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST(KilledCopy, LeavesNothingOrTheWholeDestination) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "the program is started here without the wrapper, and "
                    "the moment of the signal is bound to its speed";
  }
  std::string big(std::size_t{64} << 20, '\0');
  for (std::size_t i = 0; i < big.size(); i += 4096) {
    big[i] = static_cast<char>('a' + i / 4096 % 26);
  }
  // Moments: half-way through the bytes, and after fixed pauses from the
  // start (the first ones before the copy has begun).
  const std::vector<int> pauses_us = {-1, 0, 300, 3000, 30000};
  int halfway_caught = 0;
  for (const int signal : {SIGTERM, SIGKILL}) {
    for (const bool earlier : {false, true}) {
      for (const int pause : pauses_us) {
        e2e::Scratch dir;
        dir.write("BIG.DAT", big);
        if (earlier) {
          dir.write("COPY.DAT", "an earlier copy");
        }
        Started child(dir.path(), "COPY BIG.DAT COPY.DAT");
        ASSERT_GT(child.pid(), 0);
        if (pause < 0) {
          for (int i = 0; i < 200000; ++i) {
            const long n = child.unnamed_file_size(dir.path());
            if (n > 0 && static_cast<std::size_t>(n) < big.size()) {
              ++halfway_caught;
              break;
            }
            if (n < 0 && ::waitpid(child.pid(), nullptr, WNOHANG) != 0) {
              break;
            }
          }
        } else {
          std::this_thread::sleep_for(std::chrono::microseconds(pause));
        }
        ::kill(child.pid(), signal);
        child.end();
        // A name that changes hands is handed over by a child of the
        // interpreter's own, which a SIGKILL of the interpreter does not
        // end: it may still be finishing its two steps when the
        // interpreter is gone, and has done so a moment later.
        std::vector<std::string> left = e2e::entries(dir.path());
        for (int i = 0; i < 200 && left.size() > 2; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          left = e2e::entries(dir.path());
        }
        const std::string trace = "signal " + std::to_string(signal) +
                                  ", pause " + std::to_string(pause) +
                                  (earlier ? ", over an earlier copy" : "");
        if (left == std::vector<std::string>{"BIG.DAT", "COPY.DAT"}) {
          const std::string copy = dir.read("COPY.DAT");
          EXPECT_TRUE(copy == big || (earlier && copy == "an earlier copy"))
              << trace << ": a copy of " << copy.size() << " bytes";
        } else {
          EXPECT_EQ(left, std::vector<std::string>{"BIG.DAT"}) << trace;
          EXPECT_FALSE(earlier) << trace << ": the earlier copy went";
        }
      }
    }
  }
  EXPECT_GT(halfway_caught, 0) << "no copy was caught half-way";
}

}  // namespace
