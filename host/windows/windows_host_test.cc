// What the Windows host does beyond the contract of every host: the
// command interpreter that never asks before it overwrites, names seen
// under the short names the file system gives them, each drive's own
// current directory, and the directory file a lasting change leaves. Each
// case works in a fresh scratch directory.
#include "host/windows/windows_host.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "dos/dos_names.h"
#include "host/windows/windows_text.h"

namespace host {
namespace {

namespace fs = std::filesystem;

class WindowsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    const fs::path temp = fs::temp_directory_path();
    for (unsigned n = ::GetCurrentProcessId() & 0xFFFFU;; ++n) {
      dir_ = temp / ("WH" + std::to_string(n % 100000U));
      if (fs::create_directory(dir_)) {
        break;
      }
    }
    fs::current_path(dir_);
  }
  void TearDown() override {
    host_.reset();
    fs::current_path(old_cwd_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  Host& host() {
    if (!host_) {
      host_ = make_windows_host();
    }
    return *host_;
  }
  void plant(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string bytes_in(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The DOS full name of the scratch directory, without a backslash at its
  // end.
  std::string dos_dir() {
    const char drive = host().current_drive();
    return std::string{drive, ':', '\\'} +
           host().current_directory(drive).value;
  }

  fs::path old_cwd_;
  fs::path dir_;
  std::unique_ptr<Host> host_;
};

// Without COMMAND.COM the system's cmd.exe copies, and a stale copy is
// overwritten at once: behind "> NUL" a question would wait unseen.
TEST_F(WindowsHostTest, TheInterpreterCopiesOverAStaleCopyWithoutAsking) {
  plant("LOGIN.BAT", "new text\r\n");
  plant("~TXTSWAP.TMP", "stale\r\n");
  EXPECT_TRUE(host()
                  .run_child_program("\\COMMAND.COM",
                                     "/C COPY LOGIN.BAT ~txtswap.tmp > NUL")
                  .ok());
  EXPECT_EQ(bytes_in(dir_ / "~TXTSWAP.TMP"), "new text\r\n");
  // The interpreter is told so in its environment, whatever the program's
  // own environment says: it copies only when it sees COPYCMD=/Y.
  ::SetEnvironmentVariableW(L"COPYCMD", L"/-Y");
  EXPECT_TRUE(
      host()
          .run_child_program("\\COMMAND.COM",
                             "/C IF \"%COPYCMD%\"==\"/Y\" COPY LOGIN.BAT "
                             "SEEN.TXT > NUL")
          .ok());
  ::SetEnvironmentVariableW(L"COPYCMD", nullptr);
  EXPECT_EQ(bytes_in(dir_ / "SEEN.TXT"), "new text\r\n");
  EXPECT_EQ(host().run_child_program(dos_dir() + "\\NOPE\\X.EXE", "").code,
            kPathNotFound);
}

// A file whose own name is no 8.3 name is listed under the short name the
// file system gave it, and opened by that name.
// The system's device names other than NUL, in any folder and with any
// extension, are never read: no file to open for reading or to copy.
TEST_F(WindowsHostTest, DevicesButNulAreNotReadOrCopied) {
  for (const char* name : {"AUX", "COM1", "CON", "PRN", "LPT1", "aux.txt"}) {
    SCOPED_TRACE(name);
    const std::string full = dos_dir() + "\\" + name;
    EXPECT_EQ(host().open_file(full, OpenMode::kRead).fault.code,
              kFileNotFound);
    EXPECT_EQ(host().copy_source_fault(full).code, kFileNotFound);
  }
  EXPECT_TRUE(host().copy_source_fault(dos_dir() + "\\NUL").ok());
}

// A file another program holds keeps the interpreter from it only when
// that program lets no one read it.
TEST_F(WindowsHostTest, AFileHeldAgainstReadingIsASharingViolation) {
  plant("HELD.TXT", "x");
  const std::string full = dos_dir() + "\\HELD.TXT";
  for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}}) {
    HANDLE held = ::CreateFileW((dir_ / "HELD.TXT").wstring().c_str(),
                                GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(host().copy_source_fault(full).code,
              share == 0 ? kSharingViolation : 0);
    ::CloseHandle(held);
  }
  EXPECT_TRUE(host().copy_source_fault(full).ok());
}

// The copy COPY made keeps its source's attributes; made ordinary, it
// has none of them left.
TEST_F(WindowsHostTest, MakeOrdinaryTakesReadOnlyHiddenAndSystemAway) {
  plant("A.TXT", "x");
  const std::wstring name = (dir_ / "A.TXT").wstring();
  ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY |
                                         FILE_ATTRIBUTE_HIDDEN |
                                         FILE_ATTRIBUTE_SYSTEM);
  EXPECT_TRUE(host().make_ordinary(dos_dir() + "\\A.TXT").ok());
  EXPECT_EQ(::GetFileAttributesW(name.c_str()) &
                (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                 FILE_ATTRIBUTE_SYSTEM),
            0U);
}

TEST_F(WindowsHostTest, ALongNameIsSeenUnderItsShortName) {
  plant("longfilename.text", "long");
  const auto found = host().find_files(dos_dir() + "\\*.*");
  ASSERT_TRUE(found.ok());
  ASSERT_EQ(found.value.size(), 1U);
  const std::string name = found.value.front();
  const std::string last = name.substr(name.rfind('\\') + 1);
  EXPECT_EQ(dos::dos_name_of(last), last);
  EXPECT_NE(last, "LONGFILENAME.TEXT");
  const auto h = host().open_file(name, OpenMode::kRead);
  ASSERT_TRUE(h.ok());
  std::array<std::uint8_t, 8> buf{};
  EXPECT_EQ(host().read(h.value, buf).value, 4U);
  EXPECT_TRUE(host().close(h.value).ok());
}

// Changing the directory of another drive leaves the current drive and its
// directory as they were; names on that drive start there. Wine's prefix
// maps Z: to the root of the Linux file system, so there is another drive
// with a directory in it.
TEST_F(WindowsHostTest, EachDriveKeepsItsOwnCurrentDirectory) {
  const char own = host().current_drive();
  const std::string own_dir = host().current_directory(own).value;
  char other = 0;
  std::string sub;
  const DWORD drives = ::GetLogicalDrives();
  for (char d = 'C'; d <= 'Z' && sub.empty(); ++d) {
    if (d == own || (drives & (1U << static_cast<unsigned>(d - 'A'))) == 0) {
      continue;
    }
    WIN32_FIND_DATAW data{};
    const std::wstring pattern{static_cast<wchar_t>(d), L':', L'\\', L'*'};
    HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      continue;
    }
    do {
      const std::string entry = bytes_of(data.cFileName, 437);
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          entry != "." && entry != ".." && dos::dos_name_of(entry) &&
          *dos::dos_name_of(entry) == dos::upper_ascii(entry)) {
        other = d;
        sub = dos::upper_ascii(entry);
      }
    } while (sub.empty() && ::FindNextFileW(find, &data) != 0);
    ::FindClose(find);
  }
  ASSERT_NE(other, 0) << "no other drive with a directory of an 8.3 name";
  const std::string root{other, ':', '\\'};
  ASSERT_TRUE(host().change_directory(root + sub).ok());
  EXPECT_EQ(host().current_drive(), own);
  EXPECT_EQ(host().current_directory(own).value, own_dir);
  EXPECT_EQ(host().current_directory(other).value, sub);
  EXPECT_EQ(host().remove_directory(root + sub).code, kCurrentDirectory);
  ASSERT_TRUE(host().change_directory(std::string{other, ':', '.', '.'}).ok());
  EXPECT_EQ(host().current_directory(other).value, "");
  const std::wstring key{L'=', static_cast<wchar_t>(other), L':'};
  ::SetEnvironmentVariableW(key.c_str(), nullptr);
}

// Appended writes land at the end of the file as it stands at each write,
// also when another program has lengthened it in between.
TEST_F(WindowsHostTest, AppendedWritesLandAtTheEndOthersLeft) {
  plant("LOG.TXT", "");
  const std::unique_ptr<Host> other = make_windows_host();
  const std::string log = dos_dir() + "\\LOG.TXT";
  const auto mine = host().open_or_create_file(log);
  const auto theirs = other->open_or_create_file(log);
  ASSERT_TRUE(mine.ok());
  ASSERT_TRUE(theirs.ok());
  ASSERT_TRUE(host().append_writes(mine.value).ok());
  ASSERT_TRUE(other->append_writes(theirs.value).ok());
  const auto bytes = [](std::string_view s) {
    return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  EXPECT_EQ(host().write(mine.value, bytes("one\r\n")).value, 5U);
  EXPECT_EQ(other->write(theirs.value, bytes("two\r\n")).value, 5U);
  EXPECT_EQ(host().write(mine.value, bytes("three\r\n")).value, 7U);
  EXPECT_TRUE(other->close(theirs.value).ok());
  EXPECT_TRUE(host().close(mine.value).ok());
  EXPECT_EQ(bytes_in(dir_ / "LOG.TXT"), "one\r\ntwo\r\nthree\r\n");
}

// A turn: while one run holds it, another run that needs it (through
// another name of the directory) waits, and goes on once it is given back.
// (Each run is a thread here.)
TEST_F(WindowsHostTest, ATurnIsHeldByOneRunAtATime) {
  fs::create_directory(dir_ / "SUB");
  const std::vector<std::string> mine{dos_dir() + "\\A.TXT"};
  auto held = host().lock_directories("~T.LCK", mine);
  ASSERT_TRUE(held.ok());
  const std::unique_ptr<Host> other = make_windows_host();
  std::atomic<bool> taken{false};
  std::thread second([&] {
    const std::vector<std::string> theirs{dos_dir() + "\\SUB\\..\\B.TXT"};
    const auto turn = other->lock_directories("~t.lck", theirs);
    taken.store(turn.ok());
  });
  ::Sleep(200);
  EXPECT_FALSE(taken.load());
  held.value.reset();
  second.join();
  EXPECT_TRUE(taken.load());
}

// Runs that take one turn over and over, each giving it back at once: never
// two hold it together. (A lock folder given back is removed once; a run
// that removed its own never takes away the one the next run has just made
// in its place.)
TEST_F(WindowsHostTest, RunsTakingOneTurnInQuickSuccessionNeverHoldItTogether) {
  constexpr int kRuns = 6;
  constexpr int kTurnsEach = 150;
  const std::vector<std::string> beside{dos_dir() + "\\A.TXT"};
  std::atomic<int> inside{0};
  std::atomic<int> together{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> runs;
  runs.reserve(kRuns);
  for (int r = 0; r < kRuns; ++r) {
    runs.emplace_back([&] {
      const std::unique_ptr<Host> run = make_windows_host();
      for (int i = 0; i < kTurnsEach; ++i) {
        auto turn = run->lock_directories("~T.LCK", beside);
        if (!turn.ok()) {
          refused.fetch_add(1);
          continue;
        }
        if (inside.fetch_add(1) != 0) {
          together.fetch_add(1);
        }
        ::Sleep(0);
        inside.fetch_sub(1);
      }
    });
  }
  for (std::thread& t : runs) {
    t.join();
  }
  EXPECT_EQ(together.load(), 0);
  EXPECT_EQ(refused.load(), 0);
  EXPECT_FALSE(fs::exists(dir_ / "~T.LCK"));
}

// The names a shell is handed: a relative name made full in the directory
// it is asked in, the full path of the current directory, and a line
// written with CR LF.
TEST_F(WindowsHostTest, SystemNamesAreFullPathsAndALineEndsInCrLf) {
  fs::create_directory(dir_ / "SUB");
  const std::string out = host().system_full_name("cwd.txt");
  ASSERT_TRUE(host().change_directory("SUB").ok());
  host().write_system_line(out, host().system_full_name(""));
  const std::string written = bytes_in(dir_ / "cwd.txt");
  ASSERT_GE(written.size(), 2U);
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
  EXPECT_EQ(fs::path(written.substr(0, written.size() - 2)),
            fs::current_path());
  EXPECT_EQ(fs::current_path(), dir_ / "SUB");
}

}  // namespace
}  // namespace host
