// The programs under real faults of the machine they run on: a file system
// that fills up or is mounted read-only (a small tmpfs; only the superuser
// can mount one, so the tests skip otherwise), TXTSWAP killed in the middle
// of a rewrite, files that are no text files at all, and signals at a key
// wait on a real terminal. Every run ends with a numbered error or the
// usual output, within a time limit, and nothing the user had is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/e2e_support.h"
#include "tests/support/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

const std::string kCopy = e2e::copy_name();
constexpr std::uintmax_t kGigabyte = 1ULL << 30U;

using e2e::entries;
using e2e::quoted;
using e2e::read_file;
using e2e::write_file;

// `count` numbered lines of text, each ending in CR LF.
std::string numbered_lines(int count, const std::string& words) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    out += words + " " + std::to_string(i) + "\r\n";
  }
  return out;
}

// Runs a built program in a directory, with the stand-in interpreter beside
// it, killed when it takes longer than 20 seconds (a hang shows as a status
// other than 0, as does a crash).
e2e::Run run_program(const fs::path& cwd, const std::string& name,
                     const std::vector<std::string>& args) {
  e2e::RunOptions options;
  options.cwd = cwd;
  options.env["COMSPEC"] = std::nullopt;
  options.prefix = {"timeout", "-s", "KILL", "20"};
  return e2e::run(e2e::program(name), args, options);
}

std::string report(const std::string& message, const std::string& number) {
  return message + "\r\nError " + number + ":   0\r\n";
}

// A tmpfs of a given size mounted on a directory of the scratch directory
// for as long as the object lives. Mounting needs the superuser: not run as
// root, nothing is mounted (the test runs again as root of a user
// namespace); as root a failed mount fails.
class SmallDisk {
 public:
  SmallDisk(const fs::path& at, const std::string& size) : at_(at) {
    fs::create_directory(at_);
    const std::string data = "size=" + size + ",mode=0777";
    if (::geteuid() == 0) {
      mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, data.c_str()) == 0;
      EXPECT_TRUE(mounted_) << "mounting a tmpfs on " << at_;
    }
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    if (mounted_) {
      ::umount2(at_.c_str(), MNT_DETACH);
    }
  }
  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const fs::path& path() const { return at_; }
  // Makes the mount read-only (the mount, not the file system, which a
  // user namespace may not change); false when that fails.
  bool make_read_only() {
    return ::mount(nullptr, at_.c_str(), nullptr,
                   MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// ---- A file system that fills up under TXTSWAP.

// 42000 bytes of text on a disk of 64 KiB: the copy cannot be finished. It
// leaves no partial copy behind (an earlier copy is gone too), so nothing
// is rewritten from it, the report names the full disk, and the target
// keeps every byte.
TEST(FullDisk, CopyThatCannotBeFinishedLeavesTheTargetUntouched) {
  E2E_RUN_AS_ROOT("tmpfs mounts");
  for (const bool earlier_copy : {false, true}) {
    e2e::Scratch dir;
    SmallDisk disk(dir.path() / "disk", "64k");
    ASSERT_TRUE(disk.mounted());
    const std::string text = numbered_lines(3000, "alpha line");
    write_file(disk.path() / "T.TXT", text);
    if (earlier_copy) {
      write_file(disk.path() / kCopy, "an earlier copy\r\n");
    }
    const e2e::Run r = run_program(disk.path(), "txtswap", {"T.TXT", "A", "B"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report("Disk Full", "61")) << earlier_copy;
    EXPECT_EQ(read_file(disk.path() / "T.TXT"), text);
    EXPECT_EQ(entries(disk.path()), std::vector<std::string>{"T.TXT"});
  }
}

// DAYDIR with C and L on a full disk: the directory is made and entered,
// the log's last write-out fails (61), and the failure goes to the log of
// the starting directory; nothing is created inside the new directory.
TEST(FullDisk, DaydirAfterCKeepsItsLogInTheStartingDirectory) {
  E2E_RUN_AS_ROOT("tmpfs mounts");
  e2e::Scratch dir;
  SmallDisk disk(dir.path() / "disk", "64k");
  ASSERT_TRUE(disk.mounted());
  write_file(disk.path() / "FILL", std::string(std::size_t{128} << 10U, 'x'));
  e2e::RunOptions options;
  options.cwd = disk.path();
  options.env["DAYDIR_CWD_FILE"] = (dir.path() / "cwd").string();
  options.prefix = {"timeout", "-s", "KILL", "20"};
  const e2e::Run r = e2e::run(e2e::program("daydir"), {"DDMONYY C L"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("DAYDIR FAILURE:  Error Code 61\r\n", 0), 0U) << r.out;
  std::vector<std::string> made = entries(disk.path());
  ASSERT_EQ(made.size(), 3U);  // the new directory, DAYDIR.LOG and FILL
  EXPECT_EQ(made[1], "DAYDIR.LOG");
  EXPECT_EQ(read_file(dir.path() / "cwd"),
            (disk.path() / made[0]).string() + "\n");
  EXPECT_EQ(entries(disk.path() / made[0]), std::vector<std::string>{});
}

// The copy fits but the rewritten text, four times as long, does not: the
// report is Disk Full with the line for error 61, the old text is put back
// into the target, and the copy still holds it too (no mark is left, so the
// next run replaces it, and meets the full disk as this one did). On the small
// disk the target fills inside its first gathered block of write-outs, on the
// larger one inside a later one.
TEST(FullDisk, RewriteThatFillsTheDiskPutsTheOldTextBack) {
  E2E_RUN_AS_ROOT("tmpfs mounts");
  struct Case {
    const char* disk;
    int lines;
  };
  for (const Case& c : {Case{"128k", 4000}, Case{"2m", 60000}}) {
    SCOPED_TRACE(c.disk);
    e2e::Scratch dir;
    SmallDisk disk(dir.path() / "disk", c.disk);
    ASSERT_TRUE(disk.mounted());
    std::string text;
    for (int i = 0; i < c.lines; ++i) {
      text += "aaaaaaaa\r\n";
    }
    write_file(disk.path() / "T.TXT", text);
    const e2e::Run r =
        run_program(disk.path(), "txtswap", {"T.TXT", "A", "AAAA"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report("Disk Full", "61"));
    // The same run again, as a user or the next login makes it, meets the
    // same full disk: the spare copy is replaced, the text put back again.
    for (int run = 0; run < 2; ++run) {
      if (run == 1) {
        EXPECT_EQ(
            run_program(disk.path(), "txtswap", {"T.TXT", "A", "AAAA"}).out,
            report("Disk Full", "61"));
      }
      EXPECT_EQ(read_file(disk.path() / kCopy), text);
      EXPECT_EQ(read_file(disk.path() / "T.TXT"), text);
      EXPECT_EQ(entries(disk.path()),
                (std::vector<std::string>{"T.TXT", kCopy}));
    }
  }
}

// DAYDIR on a disk with no room for one more entry (a tmpfs whose inodes
// are all taken; a disk without free blocks refuses a new directory the
// same way): the failure line for error 61, "disk full", not the line for
// a missing directory, and F numbers nothing. With L the log, made before
// the disk filled, gets the record of that failure.
TEST(FullDisk, DaydirSaysTheDiskIsFull) {
  E2E_RUN_AS_ROOT("tmpfs mounts");
  e2e::Scratch dir;
  SmallDisk disk(dir.path() / "disk", "1m,nr_inodes=16");
  ASSERT_TRUE(disk.mounted());
  write_file(disk.path() / "DAYDIR.LOG", "");
  for (int i = 0; i < 16; ++i) {
    std::ofstream(disk.path() / ("F" + std::to_string(i))) << i;
  }
  const std::vector<std::string> before = entries(disk.path());
  const std::string full = "DAYDIR FAILURE:  Error Code 61\r\n";
  for (const char* tail : {"", "F", "DDMONYY F C"}) {
    const e2e::Run r = run_program(disk.path(), "daydir", {tail});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, full) << tail;
  }
  const e2e::Run logged = run_program(disk.path(), "daydir", {"L"});
  EXPECT_EQ(logged.out, full);
  const std::string log = read_file(disk.path() / "DAYDIR.LOG");
  EXPECT_NE(log.find(" DAYDIR FAILURE:  Error Code 61\r     e-mail this "
                     "error code to "),
            std::string::npos)
      << log;
  EXPECT_EQ(entries(disk.path()), before);
}

// ---- A read-only file system under each program.

class ReadOnlyDisk : public ::testing::Test {
 protected:
  // Not run as root, each test runs again in a user namespace, where the
  // disk is mounted.
  void SetUp() override {
    if (::geteuid() != 0) {
      return;
    }
    ASSERT_TRUE(disk_.mounted());
    write_file(disk_.path() / "T.TXT", kText);
    fs::create_directory(disk_.path() / "new");
    fs::create_directory(disk_.path() / "old");
    fs::create_directory(disk_.path() / "old" / today());
    ASSERT_TRUE(disk_.make_read_only());
  }

  // Today's name in DAYDIR's default format, YYYYMMDD.
  static std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char name[16];
    std::strftime(name, sizeof name, "%Y%m%d", &local);
    return name;
  }

  const std::string kText = "one\r\ntwo\r\nthree\r\n";
  e2e::Scratch dir_;
  SmallDisk disk_{dir_.path() / "DISK", "1m"};
  const fs::path& disk() { return disk_.path(); }
};

// In a read-only directory the copy cannot be made: the report is that of
// the write-protected disk (70); the target is untouched.
TEST_F(ReadOnlyDisk, TxtswapCannotMakeItsCopyThere) {
  E2E_RUN_AS_ROOT("tmpfs mounts");
  const e2e::Run r = run_program(disk(), "txtswap", {"T.TXT", "ONE", "1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            report("Permission Denied - Check Read-Only Attribute or NTFS "
                   "Permissions",
                   "70"));
  EXPECT_EQ(read_file(disk() / "T.TXT"), kText);
}

// A target on a write-protected medium, the copy made elsewhere: error 70
// in TXTSWAP's words; the target untouched, the copy left behind whole.
TEST_F(ReadOnlyDisk, TxtswapTargetOnAWriteProtectedMedium) {
  E2E_RUN_AS_ROOT("tmpfs mounts");
  const e2e::Run r =
      run_program(dir_.path(), "txtswap", {"DISK\\T.TXT", "ONE", "1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            report("Permission Denied - Check Read-Only Attribute or NTFS "
                   "Permissions",
                   "70"));
  EXPECT_EQ(read_file(disk() / "T.TXT"), kText);
  EXPECT_EQ(read_file(dir_.path() / kCopy), kText);
}

// DAYDIR creating (in "new") or removing today's directory (in "old") on a
// write-protected medium: the failure line for error 70. With the log
// asked for, the log cannot be opened even by the handler, so the
// library's own report names error 70. Nothing is made or removed.
TEST_F(ReadOnlyDisk, DaydirReportsError70) {
  E2E_RUN_AS_ROOT("tmpfs mounts");
  const struct {
    const char* where;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"new", {}, "DAYDIR FAILURE:  Error Code 70\r\n"},
      {"new", {"F", "C"}, "DAYDIR FAILURE:  Error Code 70\r\n"},
      {"old", {"R"}, "DAYDIR FAILURE:  Error Code 70\r\n"},
      {"new",
       {"L"},
       "\r\nPermission denied in line 0 of module DAYDIR   at address "},
  };
  for (const auto& c : cases) {
    const e2e::Run r = run_program(disk() / c.where, "daydir", c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out)
        << (c.args.empty() ? "" : c.args[0]);
  }
  EXPECT_TRUE(entries(disk() / "new").empty());
  EXPECT_EQ(entries(disk() / "old"), std::vector<std::string>{today()});
}

// ROWPICK only reads: on a read-only medium it shows its window as always.
TEST_F(ReadOnlyDisk, RowpickReadsAsUsual) {
  E2E_RUN_AS_ROOT("tmpfs mounts");
  const e2e::Run r = run_program(disk(), "rowpick", {"T.TXT", "2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(" 2 two\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" 3 three\r\n"), std::string::npos) << r.out;
}

// ---- TXTSWAP killed in the middle of a rewrite.

// The size of a file, or nothing when it is not there.
std::optional<std::uintmax_t> size_of(const fs::path& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? std::nullopt : std::optional<std::uintmax_t>(n);
}

// True while TXTSWAP is part of the way through rewriting a target whose
// lines start with "line" into ones that start with "ROWS": the first line
// is rewritten and the last is not yet (the file is shorter than the text,
// or still ends with its old last line).
bool rewrite_under_way(const fs::path& target, const std::string& text) {
  std::ifstream in(target, std::ios::binary);
  std::string head(4, '\0');
  if (!in.read(head.data(), 4) || head != "ROWS") {
    return false;
  }
  const auto size = size_of(target);
  if (!size || *size < text.size()) {
    return size.has_value();
  }
  const std::size_t last = text.rfind("line");
  std::string tail(text.size() - last, '\0');
  in.seekg(static_cast<std::streamoff>(last));
  return in.read(tail.data(), static_cast<std::streamsize>(tail.size())) &&
         tail == text.substr(last);
}

TEST(KilledRewrite, TheCopyStillHoldsTheWholeText) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "the program is started here without the wrapper, and "
                    "the moment of the signal is bound to its speed";
  }
  const std::string text = numbered_lines(1'000'000, "line of the text");
  for (const int signal : {SIGTERM, SIGKILL}) {
    e2e::Scratch dir;
    write_file(dir.path() / "BIG.TXT", text);
    e2e::Background child(dir.path(), "txtswap", {"BIG.TXT", "LINE", "ROWS"});
    ASSERT_TRUE(child.started());
    // The rewrite is under way once the whole copy is there and the target
    // has been rewritten part of the way.
    bool caught = false;
    while (child.running()) {
      const auto copy = size_of(dir.path() / kCopy);
      if (copy == text.size() &&
          rewrite_under_way(dir.path() / "BIG.TXT", text)) {
        child.kill(signal);
        caught = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    child.wait();
    ASSERT_TRUE(caught) << "the rewrite ended before it could be interrupted";
    EXPECT_TRUE(read_file(dir.path() / kCopy) == text)
        << "signal " << signal << ": the copy lost text";
  }
}

// ---- Files that are no text files, given to each program.

// A directory, a pipe and the zero device are refused: TXTSWAP's copy
// finds no file to copy (53, with the name), ROWPICK says nothing.
TEST(NotTextFiles, RefusedWithANumberedErrorAndNoWait) {
  e2e::Scratch dir;
  fs::create_directory(dir.path() / "dir.txt");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.txt").c_str(), 0644), 0);
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"dir.txt", "DIR.TXT"},
      {"fifo.txt", "FIFO.TXT"},
      {"/dev/zero", "/DEV/ZERO"},
  };
  for (const auto& c : cases) {
    const e2e::Run swap =
        run_program(dir.path(), "txtswap", {c.name, "A", "B"});
    EXPECT_EQ(swap.status, 0) << c.name;
    EXPECT_EQ(swap.out, report("File Not Found - " + c.shown, "53")) << c.name;
    const e2e::Run pick = run_program(dir.path(), "rowpick", {c.name, "2"});
    EXPECT_EQ(pick.status, 0) << c.name;
    EXPECT_EQ(pick.out, "") << c.name;
  }
  EXPECT_EQ(entries(dir.path()),
            (std::vector<std::string>{"dir.txt", "fifo.txt"}));
  // With a copy from an earlier run, TXTSWAP reads that and then may not
  // write the pipe: 75, without waiting for a reader.
  write_file(dir.path() / kCopy, "an earlier copy\r\n");
  const e2e::Run swap =
      run_program(dir.path(), "txtswap", {"fifo.txt", "A", "B"});
  EXPECT_EQ(swap.status, 0);
  EXPECT_EQ(swap.out,
            report("Path File/Access Error - The File May Be In Use", "75"));
}

// The same kinds of entry as DAYDIR's log: the log cannot be opened, not
// even by the handler, and the library's report ends the run; nothing is
// created.
TEST(NotTextFiles, DaydirLogThatIsNoFile) {
  for (const std::string kind : {"directory", "pipe", "zero device"}) {
    e2e::Scratch dir;
    const fs::path log = dir.path() / "DAYDIR.LOG";
    if (kind == "directory") {
      fs::create_directory(log);
    } else if (kind == "pipe") {
      ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
    } else {
      fs::create_symlink("/dev/zero", log);
    }
    const e2e::Run r = run_program(dir.path(), "daydir", {"L"});
    EXPECT_EQ(r.status, 0) << kind;
    const std::string start =
        "\r\nPath/File access error in line 0 of module DAYDIR   at address ";
    EXPECT_EQ(r.out.substr(0, start.size()), start) << kind;
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"DAYDIR.LOG"});
  }
}

// A binary file is text up to its first Ctrl-Z: ROWPICK numbers the lines
// before it. TXTSWAP would drop its zero bytes and everything after the
// Ctrl-Z, so it refuses the file before writing it (62) and the file keeps
// every byte.
TEST(NotTextFiles, BinaryFileEndsAtItsFirstCtrlZ) {
  e2e::Scratch dir;
  std::string bytes;
  for (int i = 0; i < 64 * 256; ++i) {
    bytes.push_back(static_cast<char>(i % 256));
  }
  std::string before_ctrl_z;
  for (int b = 1; b < 26; ++b) {
    before_ctrl_z.push_back(static_cast<char>(b));
  }
  write_file(dir.path() / "BIN.DAT", bytes);
  const e2e::Run pick = run_program(dir.path(), "rowpick", {"BIN.DAT", "1"});
  EXPECT_EQ(pick.status, 0);
  EXPECT_NE(pick.out.find(" 1 " + before_ctrl_z.substr(0, 9)),
            std::string::npos);
  EXPECT_NE(pick.out.find(" 2 " + before_ctrl_z.substr(13) + "\r\n"),
            std::string::npos);
  const e2e::Run swap =
      run_program(dir.path(), "txtswap", {"BIN.DAT", "\x01", "Z"});
  EXPECT_EQ(swap.status, 0);
  EXPECT_EQ(swap.out, report("Input Past End Of File", "62"));
  EXPECT_EQ(read_file(dir.path() / "BIN.DAT"), bytes);
}

// A line longer than a text can hold: the store for texts runs out while
// the line is gathered (error 14). ROWPICK says nothing; TXTSWAP reports
// it before it writes the file, which keeps its whole text, as its copy
// does.
TEST(NotTextFiles, LineLongerThanATextCanHold) {
  e2e::Scratch dir;
  const std::string text = std::string(40000, 'x') + "\r\nshort\r\n";
  write_file(dir.path() / "LONG.TXT", text);
  const e2e::Run pick = run_program(dir.path(), "rowpick", {"LONG.TXT", "2"});
  EXPECT_EQ(pick.status, 0);
  EXPECT_EQ(pick.out, "");
  const e2e::Run swap =
      run_program(dir.path(), "txtswap", {"LONG.TXT", "X", "Y"});
  EXPECT_EQ(swap.status, 0);
  EXPECT_EQ(swap.out, report("UNKNOWN ERROR", "14"));
  EXPECT_EQ(read_file(dir.path() / "LONG.TXT"), text);
  EXPECT_EQ(read_file(dir.path() / kCopy), text);
}

// A file of 1 GB, sparse: ten lines, then zero bytes.
void make_big_file(const fs::path& path) {
  write_file(path, numbered_lines(10, "line"));
  fs::resize_file(path, kGigabyte);
}

// ROWPICK reads only as far as its window; DAYDIR appends to a log of that
// size after its last byte.
TEST(NotTextFiles, FileOfOneGigabyte) {
  e2e::Scratch dir;
  make_big_file(dir.path() / "BIG.TXT");
  const e2e::Run pick = run_program(dir.path(), "rowpick", {"BIG.TXT", "3"});
  EXPECT_EQ(pick.status, 0);
  EXPECT_EQ(pick.out.substr(0, 10), " 1 line 1\r");
  EXPECT_NE(pick.out.find(" 5 line 5\r\n"), std::string::npos);

  make_big_file(dir.path() / "DAYDIR.LOG");
  const e2e::Run day = run_program(dir.path(), "daydir", {"L"});
  EXPECT_EQ(day.status, 0);
  EXPECT_EQ(day.out, "");
  EXPECT_GT(fs::file_size(dir.path() / "DAYDIR.LOG"), kGigabyte);
}

// TXTSWAP's copy of a file of 1 GB on a small disk cannot be finished,
// which leaves the file as it was.
TEST(FullDisk, CopyOfOneGigabyteLeavesTheFileAsItWas) {
  E2E_RUN_AS_ROOT("tmpfs mounts");
  e2e::Scratch dir;
  SmallDisk disk(dir.path() / "disk", "1m");
  ASSERT_TRUE(disk.mounted());
  make_big_file(disk.path() / "BIG.TXT");
  const e2e::Run swap =
      run_program(disk.path(), "txtswap", {"BIG.TXT", "LINE", "ROW"});
  EXPECT_EQ(swap.status, 0);
  EXPECT_EQ(swap.out, report("Disk Full", "61"));
  EXPECT_EQ(fs::file_size(disk.path() / "BIG.TXT"), kGigabyte);
  std::ifstream big(disk.path() / "BIG.TXT", std::ios::binary);
  std::string head(8, '\0');
  big.read(head.data(), 8);
  EXPECT_EQ(head, "line 1\r\n");
  EXPECT_EQ(entries(disk.path()), std::vector<std::string>{"BIG.TXT"});
}

// ---- Signals at a key wait on a real terminal.

using e2e::Pane;

// The settings `stty -a` lists, one word each ("icanon", "-echo").
std::vector<std::string> stty_words(const std::string& listing) {
  std::vector<std::string> out;
  std::string word;
  for (const char c : listing + " ") {
    if (c == ' ' || c == '\n' || c == ';') {
      if (!word.empty()) {
        out.push_back(word);
      }
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  return out;
}

bool has_word(const std::vector<std::string>& words, const std::string& w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

// A program waiting for a key at its help page gets a signal. The mode is
// read by a plain sh right after the program has gone, before the
// interactive shell could mend it: echo and canonical input are back, and
// the whole mode is the one from before the program started.
TEST(SignalAtKeyWait, TerminalIsSaneAfterwards) {
  if (!e2e::have_tmux()) {
    GTEST_FAIL() << "tmux is not installed (make check installs it)";
  }
  if (e2e::wrapped()) {
    GTEST_SKIP() << "the shell in the pane starts the programs, without "
                    "the wrapper";
  }
  const struct {
    const char* program;
    const char* args;
  } programs[] = {{"txtswap", ""}, {"daydir", " ?"}};
  for (const auto& p : programs) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(p.program) + " signal " +
                   std::to_string(signal));
      e2e::Scratch dir;
      write_file(dir.path() / "run.sh",
                 "stty -g > before\n"
                 "sh -c 'echo $$ > pid; exec \"$0\"" +
                     std::string(p.args) + "' " +
                     quoted(e2e::program(p.program)) +
                     "\n"
                     "stty -a > mode\n"
                     "stty -g > after\n"
                     "echo PROGRAM-ENDED\n");
      const Pane pane(dir.path());
      ASSERT_TRUE(pane.started());
      pane.type_line("clear; sh run.sh");
      ASSERT_TRUE(pane.wait_for("--More--"));
      // The key wait has put the terminal in its raw mode.
      ASSERT_TRUE(
          pane.wait_for_mode_other_than(read_file(dir.path() / "before")));
      const pid_t pid = std::stoi(read_file(dir.path() / "pid"));
      ASSERT_EQ(::kill(pid, signal), 0);
      ASSERT_TRUE(pane.wait_for("PROGRAM-ENDED"));
      const auto words = stty_words(read_file(dir.path() / "mode"));
      EXPECT_TRUE(has_word(words, "echo"));
      EXPECT_TRUE(has_word(words, "icanon"));
      EXPECT_EQ(read_file(dir.path() / "after"),
                read_file(dir.path() / "before"));
    }
  }
}

}  // namespace
