// TXTSWAP's copy as the only whole text, end to end: an old copy is never
// read as the text of an existing file when this run's copy cannot be
// made (the report names why), a rewrite ended by a signal leaves the old
// or the new text, a run killed outright leaves a mark that makes the next
// run refuse and say how to put the text back, and a file size limit is a
// full disk to every program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/e2e_support.h"

namespace {

namespace fs = std::filesystem;

using e2e::entries;
using e2e::read_file;
using e2e::write_file;

const std::string kCopy = e2e::copy_name();
const std::string kMark = "~TXTSWAP.MRK";
constexpr const char* kNobody = "65534";

std::string report(const std::string& message, const std::string& number) {
  return message + "\r\nError " + number + ":   0\r\n";
}

const std::string kDenied = report(
    "Permission Denied - Check Read-Only Attribute or NTFS Permissions", "70");
// An old copy the user may not change is read-only to that user.
const std::string kReadOnlyCopy =
    report("Path File/Access Error - The File May Be In Use", "75");

// `count` numbered lines of text, each ending in CR LF.
std::string numbered_lines(int count, const std::string& words) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    out += words + " " + std::to_string(i) + "\r\n";
  }
  return out;
}

void set_mode(const fs::path& path, fs::perms perms) {
  fs::permissions(path, perms, fs::perm_options::replace);
}

constexpr fs::perms kOpen = fs::perms::owner_all | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec;

// The programs as another user runs them: as root, TXTSWAP and its
// interpreter copied to a folder anyone may read (the build may lie where
// that user cannot reach), started through setpriv as the user nobody.
// Not as root, the programs of the build, run as this user.
class AnotherUser {
 public:
  AnotherUser() {
    if (!as_root()) {
      return;
    }
    set_mode(bin_.path(), kOpen);
    for (const char* name : {"txtswap", "minicmd"}) {
      fs::copy_file(fs::path(e2e::program("txtswap")).parent_path() / name,
                    bin_.path() / name);
      set_mode(bin_.path() / name, kOpen);
    }
  }
  static bool as_root() { return ::geteuid() == 0; }
  // The words that start TXTSWAP as that user.
  [[nodiscard]] std::vector<std::string> txtswap() const {
    if (!as_root()) {
      return {e2e::program("txtswap")};
    }
    return {"setpriv",
            "--reuid",
            kNobody,
            "--regid",
            kNobody,
            "--clear-groups",
            (bin_.path() / "txtswap").string()};
  }

 private:
  e2e::Scratch bin_;
};

// Runs TXTSWAP with its words in front (a limit, another user), killed
// when it takes longer than 20 seconds. A sanitizer build's leak check at
// the end, which needs file handles of its own, is left out: these runs
// are about what the program reports.
e2e::Run run_txtswap(const fs::path& cwd, std::vector<std::string> words,
                     const std::vector<std::string>& args) {
  e2e::RunOptions options;
  options.cwd = cwd;
  options.env["COMSPEC"] = std::nullopt;
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env["ASAN_OPTIONS"] =
      std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
  options.prefix = {"timeout", "-s", "KILL", "20"};
  const std::string exe = words.back();
  words.pop_back();
  options.prefix.insert(options.prefix.end(), words.begin(), words.end());
  return e2e::run(exe, args, options);
}

// A shell command that runs its words with only the standard handles open.
constexpr const char* kOnlyStandardHandles =
    "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- && exec \"$@\"";

// Words that start a program under a file size limit of `blocks` blocks
// of 512 bytes (the shell's unit).
std::vector<std::string> size_limit(int blocks) {
  return {"sh", "-c", "ulimit -f " + std::to_string(blocks) + " && exec \"$@\"",
          "sh"};
}

// ---- An old copy when this run's copy cannot be made.

// A folder holding a 300 KB T.TXT and an old copy of another text; each
// case keeps the interpreter from making the copy in its own way. The
// target keeps every byte, the old copy is never written into it (it
// stays, or it was deleted before the copy was tried), no mark is left,
// and the report names the cause.
TEST(OldCopy, EachFailureOfTheCopyLeavesTheTargetAndNamesTheCause) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "the limits and users of these runs are not the "
                    "wrapper's";
  }
  const AnotherUser other;
  const std::string text = numbered_lines(20000, "a line of the target");
  struct Case {
    const char* what;
    bool needs_root;
    // Sets the folder up; the words that start TXTSWAP.
    std::function<std::vector<std::string>(const fs::path&)> setup;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"too few file handles", false,
       [](const fs::path&) {
         // Handles this test was started with (a make's) are closed first,
         // so that the limit leaves the program the same few.
         return std::vector<std::string>{
             "sh",         "-c", kOnlyStandardHandles,   "sh", "prlimit",
             "--nofile=6", "--", e2e::program("txtswap")};
       },
       report("Too Many Files", "67")},
      {"a file size limit below the file's size", false,
       [](const fs::path&) {
         std::vector<std::string> words = size_limit(100);
         words.push_back(e2e::program("txtswap"));
         return words;
       },
       report("Disk Full", "61")},
      {"an old copy that cannot be changed", true,
       [](const fs::path& dir) {
         EXPECT_TRUE(e2e::shell("chattr +i " + e2e::quoted(dir / kCopy)));
         return std::vector<std::string>{e2e::program("txtswap")};
       },
       kDenied},
      {"a folder the user may not write", false,
       [&other](const fs::path& dir) {
         set_mode(dir, fs::perms::owner_read | fs::perms::owner_exec |
                           fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
         return other.txtswap();
       },
       kReadOnlyCopy},
      {"a target nobody may read", false,
       [&other](const fs::path& dir) {
         set_mode(dir, fs::perms::all);
         set_mode(dir / kCopy, fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::others_read |
                                   fs::perms::others_write);
         set_mode(dir / "T.TXT", fs::perms::owner_write |
                                     fs::perms::group_write |
                                     fs::perms::others_write);
         return other.txtswap();
       },
       kDenied},
      {"another user's old copy in a shared folder", true,
       [&other](const fs::path& dir) {
         set_mode(dir, fs::perms::all | fs::perms::sticky_bit);
         EXPECT_TRUE(e2e::shell("chown " + std::string(kNobody) + " " +
                                e2e::quoted(dir / "T.TXT")));
         return other.txtswap();
       },
       kReadOnlyCopy},
  };
  std::vector<std::string> not_run;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && !AnotherUser::as_root()) {
      not_run.emplace_back(c.what);
      continue;
    }
    e2e::Scratch dir;
    write_file(dir.path() / "T.TXT", text);
    write_file(dir.path() / kCopy, "STALE\r\n");
    const e2e::Run r =
        run_txtswap(dir.path(), c.setup(dir.path()), {"T.TXT", "LINE", "ROW"});
    e2e::shell("chattr -i " + e2e::quoted(dir.path() / kCopy) + " 2>/dev/null");
    set_mode(dir.path(), fs::perms::owner_all);
    set_mode(dir.path() / "T.TXT", fs::perms::owner_read);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.report);
    EXPECT_TRUE(read_file(dir.path() / "T.TXT") == text);
    EXPECT_TRUE(!dir.exists(kCopy) || dir.read(kCopy) == "STALE\r\n");
    EXPECT_FALSE(dir.exists(kMark));
  }
  if (!not_run.empty()) {
    GTEST_SKIP() << "need root: " << not_run.size()
                 << " cases (an unchangeable file, another user's file)";
  }
}

// A tmpfs without a free inode: the copy has no entry to be made in, which
// is a full disk.
TEST(OldCopy, NoFreeInodeIsAFullDisk) {
  E2E_RUN_AS_ROOT("tmpfs mounts");
  e2e::Scratch dir;
  const fs::path disk = dir.path() / "disk";
  fs::create_directory(disk);
  // The root, the target and one more file take the disk's three inodes.
  ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0,
                    "size=1m,nr_inodes=3,mode=0777"),
            0);
  const std::string text = numbered_lines(100, "a line of the target");
  write_file(disk / "T.TXT", text);
  write_file(disk / "FILL", "");
  const e2e::Run r =
      run_txtswap(disk, {e2e::program("txtswap")}, {"T.TXT", "LINE", "ROW"});
  EXPECT_EQ(r.out, report("Disk Full", "61"));
  EXPECT_EQ(read_file(disk / "T.TXT"), text);
  EXPECT_FALSE(fs::exists(disk / kMark));
  ::umount2(disk.c_str(), MNT_DETACH);
}

// ---- A rewrite ended part of the way.

// True once the target's line at `fraction` of the text has been
// rewritten ("line" become "ROWS", the same length).
bool rewritten_up_to(const fs::path& target, std::size_t size,
                     double fraction) {
  std::ifstream in(target, std::ios::binary);
  std::string window(64, '\0');
  in.seekg(static_cast<std::streamoff>(static_cast<double>(size) * fraction));
  return in.read(window.data(), 64) && window.find("ROWS") != std::string::npos;
}

// Starts a rewrite of 1,000,000 lines and sends the signal once the target
// is rewritten up to `fraction`; false when the rewrite ended first.
bool signal_during_rewrite(const fs::path& dir, const std::string& text,
                           int signal, double fraction) {
  e2e::Background child(dir, "txtswap", {"BIG.TXT", "LINE", "ROWS"});
  EXPECT_TRUE(child.started());
  while (child.running()) {
    std::error_code ec;
    if (fs::file_size(dir / kCopy, ec) == text.size() &&
        rewritten_up_to(dir / "BIG.TXT", text.size(), fraction)) {
      child.kill(signal);
      child.wait();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// SIGTERM, SIGINT or SIGHUP early, half-way and late in a rewrite: the
// target holds the old text put back (or the new one, when the signal came
// after its last write), the mark is gone, and the next run rewrites as
// usual.
TEST(SignalledRewrite, LeavesTheOldOrTheNewText) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "the moment of the signal is bound to the program's "
                    "speed";
  }
  const std::string text = numbered_lines(1'000'000, "line of the text");
  const std::string rewritten = numbered_lines(1'000'000, "ROWS of the text");
  int caught = 0;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    for (const double fraction : {0.05, 0.5, 0.95}) {
      SCOPED_TRACE(std::to_string(signal) + " at " + std::to_string(fraction));
      e2e::Scratch dir;
      write_file(dir.path() / "BIG.TXT", text);
      caught += signal_during_rewrite(dir.path(), text, signal, fraction);
      const std::string after = read_file(dir.path() / "BIG.TXT");
      EXPECT_TRUE(after == text || after == rewritten);
      EXPECT_FALSE(dir.exists(kMark));
      const e2e::Run again = run_txtswap(dir.path(), {e2e::program("txtswap")},
                                         {"BIG.TXT", "LINE", "ROWS"});
      EXPECT_EQ(again.out, "");
      EXPECT_TRUE(read_file(dir.path() / "BIG.TXT") == rewritten);
      EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"BIG.TXT"});
    }
  }
  EXPECT_GT(caught, 0) << "every rewrite ended before its signal";
}

// SIGKILL half-way leaves the target cut, the whole text in the copy and
// the mark beside it. Every later run there refuses, naming the copy and
// how to put the text back, and touches neither file; once the user has
// done so, the next run finds the mark alone and rewrites as usual.
TEST(KilledRewrite, TheNextRunRefusesUntilTheTextIsPutBack) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "the moment of the signal is bound to the program's "
                    "speed";
  }
  const std::string text = numbered_lines(1'000'000, "line of the text");
  e2e::Scratch dir;
  write_file(dir.path() / "BIG.TXT", text);
  write_file(dir.path() / "OTHER.TXT", "line\r\n");
  ASSERT_TRUE(signal_during_rewrite(dir.path(), text, SIGKILL, 0.5));
  const std::string cut = read_file(dir.path() / "BIG.TXT");
  ASSERT_TRUE(cut != text);
  ASSERT_TRUE(dir.exists(kMark));
  for (const char* target : {"BIG.TXT", "OTHER.TXT"}) {
    const e2e::Run r = run_txtswap(dir.path(), {e2e::program("txtswap")},
                                   {target, "LINE", "ROWS"});
    const std::string head = "~TXTSWAP.TMP holds the only whole text of C:\\";
    const std::string tail =
        "\\BIG.TXT\r\nCopy it over that file to put the text back, then "
        "delete ~TXTSWAP.TMP\r\nError 58:   0\r\n";
    EXPECT_TRUE(r.out.starts_with(head) && r.out.ends_with(tail)) << r.out;
    EXPECT_TRUE(read_file(dir.path() / kCopy) == text);
    EXPECT_TRUE(read_file(dir.path() / "BIG.TXT") == cut);
  }
  fs::copy_file(dir.path() / kCopy, dir.path() / "BIG.TXT",
                fs::copy_options::overwrite_existing);
  fs::remove(dir.path() / kCopy);
  const e2e::Run r = run_txtswap(dir.path(), {e2e::program("txtswap")},
                                 {"BIG.TXT", "LINE", "ROWS"});
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(read_file(dir.path() / "BIG.TXT") ==
              numbered_lines(1'000'000, "ROWS of the text"));
  EXPECT_EQ(entries(dir.path()),
            (std::vector<std::string>{"BIG.TXT", "OTHER.TXT"}));
}

// A mark beside a copy, as a run killed part of the way through its
// rewrite leaves them (here on both builds: written by hand): every run in
// the folder refuses with the report naming the target the mark holds,
// and the copy, the mark and the target are left as they are; without the
// copy the mark is stale, and the run deletes it and rewrites as usual.
TEST(MarkedCopy, RefusesEveryRunUntilTheCopyIsGone) {
  e2e::Scratch dir;
  write_file(dir.path() / "T.TXT", "the cut te");
  write_file(dir.path() / kCopy, "the whole text\r\n");
  write_file(dir.path() / kMark, "C:\\LOGON\\T.TXT\r\n");
  const std::string refusal =
      "~TXTSWAP.TMP holds the only whole text of C:\\LOGON\\T.TXT\r\n"
      "Copy it over that file to put the text back, then delete "
      "~TXTSWAP.TMP\r\nError 58:   0\r\n";
  for (const char* tail : {"T.TXT WHOLE CUT", "T.TXT /REMBLANK", "T.TXT ?"}) {
    EXPECT_EQ(e2e::run_in(dir, "txtswap", {tail}).out, refusal) << tail;
  }
  EXPECT_EQ(read_file(dir.path() / "T.TXT"), "the cut te");
  EXPECT_EQ(read_file(dir.path() / kCopy), "the whole text\r\n");
  EXPECT_EQ(read_file(dir.path() / kMark), "C:\\LOGON\\T.TXT\r\n");
  fs::remove(dir.path() / kCopy);
  EXPECT_EQ(e2e::run_in(dir, "txtswap", {"T.TXT CUT WHOLE"}).out, "");
  EXPECT_EQ(read_file(dir.path() / "T.TXT"), "the WHOLE te\r\n");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"T.TXT"});
}

// ---- A file size limit.

// Under `ulimit -f` each program meets the limit as a full disk: TXTSWAP's
// rewrite past it is error 61 with the old text put back, DAYDIR's log
// write its failure report for 61, and the interpreter's copy fails
// cleanly (status 1, nothing left of it).
TEST(FileSizeLimit, IsAFullDiskToEveryProgram) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "the limit would be the wrapper's too";
  }
  e2e::Scratch dir;
  const std::string text = numbered_lines(20000, "a line of the target");
  write_file(dir.path() / "T.TXT", text);  // about 560 KB
  e2e::RunOptions options;
  options.cwd = dir.path();
  options.env["COMSPEC"] = std::nullopt;
  options.prefix = size_limit(1400);
  const e2e::Run swap =
      e2e::run(e2e::program("txtswap"), {"T.TXT", "LINE", "A MUCH LONGER LINE"},
               options);
  EXPECT_EQ(swap.status, 0);
  EXPECT_EQ(swap.out, report("Disk Full", "61"));
  EXPECT_TRUE(read_file(dir.path() / "T.TXT") == text);
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"T.TXT", kCopy}));

  write_file(dir.path() / "DAYDIR.LOG",
             std::string(std::size_t{800} * 1024, 'x'));
  const e2e::Run day = e2e::run(e2e::program("daydir"), {"L"}, options);
  EXPECT_EQ(day.status, 0);
  EXPECT_TRUE(day.out.starts_with("DAYDIR FAILURE:  Error Code 61\r\n"))
      << day.out;

  fs::remove(dir.path() / kCopy);
  write_file(dir.path() / "BIG.TXT", std::string(std::size_t{800} * 1024, 'y'));
  const fs::path minicmd =
      fs::path(e2e::program("txtswap")).parent_path() / "minicmd";
  const e2e::Run copy =
      e2e::run(minicmd.string(), {"/C", "COPY", "BIG.TXT", "C.TXT"}, options);
  EXPECT_EQ(copy.status, 1);
  EXPECT_FALSE(dir.exists("C.TXT"));
}

}  // namespace
