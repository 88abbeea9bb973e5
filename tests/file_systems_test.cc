// The programs on the file systems administrators keep login scripts on: a
// loop ext4, btrfs and xfs, exFAT and NTFS through their FUSE drivers, and
// an SMB share mounted with smbnetfs. Each run is compared with the same
// run in a folder of the machine's own file system (for a full disk and a
// read-only mount, a small tmpfs in the same state): the output of every
// run and what the folder holds afterwards must be the same.
//
// Only the superuser can mount these. Each test runs in a process of its
// own with private mount and process namespaces, so that whatever way it
// ends, its mounts, loop devices and daemons go with it; without root the
// tests skip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"
#include "tests/support/smb_share.h"

namespace {

namespace fs = std::filesystem;

using e2e::quoted;
using e2e::read_file;
using e2e::write_file;

const std::string kCopy = e2e::copy_name();
constexpr const char* kInside = "FILE_SYSTEMS_TEST_INSIDE";

enum class Kind { kExt4, kBtrfs, kXfs, kExfat, kNtfs, kSmb };

std::string kind_name(Kind kind);

// A failing test names its file system.
void PrintTo(Kind kind, std::ostream* os) { *os << kind_name(kind); }

std::string kind_name(Kind kind) {
  switch (kind) {
    case Kind::kExt4:
      return "ext4";
    case Kind::kBtrfs:
      return "btrfs";
    case Kind::kXfs:
      return "xfs";
    case Kind::kExfat:
      return "exfat";
    case Kind::kNtfs:
      return "ntfs";
    case Kind::kSmb:
      return "smb";
  }
  return "?";
}

// Runs the current test again as the first process of new mount and
// process namespaces; true when this is that run (go on), false when the
// outcome came from there (a failure there fails the test here).
bool in_own_namespaces() {
  const char* inside = std::getenv(kInside);  // NOLINT(concurrency-mt-unsafe)
  if (inside != nullptr && *inside != '\0') {
    return true;
  }
  const ::testing::TestInfo* test =
      ::testing::UnitTest::GetInstance()->current_test_info();
  e2e::RunOptions options;
  options.env[kInside] = "1";
  // Its report would take the place of this run's.
  options.env["GTEST_OUTPUT"] = std::nullopt;
  const e2e::Run r =
      e2e::run("unshare",
               {"--mount", "--propagation", "private", "--pid", "--fork",
                "--mount-proc", "--kill-child", "timeout", "-s", "KILL", "300",
                fs::read_symlink("/proc/self/exe").string(),
                std::string("--gtest_filter=") + test->test_suite_name() + "." +
                    test->name()},
               options);
  if (r.status != 0 ||
      r.out.find("[  PASSED  ] 1 test.") == std::string::npos) {
    ADD_FAILURE() << "in namespaces of its own (status " << r.status << "):\n"
                  << r.out << r.err;
  }
  return false;
}

// At the start of each test: root only, in namespaces of its own.
#define FILE_SYSTEMS_TEST_SET_UP()                          \
  if (::geteuid() != 0) {                                   \
    GTEST_SKIP() << "need root: loop, FUSE and SMB mounts"; \
  }                                                         \
  if (!in_own_namespaces()) {                               \
    return;                                                 \
  }

// A scratch folder that unmounts what is mounted below it (the disks, the
// references, the read-only views; deepest first) before it is removed.
class MountScratch {
 public:
  MountScratch() = default;
  MountScratch(const MountScratch&) = delete;
  MountScratch& operator=(const MountScratch&) = delete;
  ~MountScratch() {
    std::vector<std::string> below;
    std::ifstream table("/proc/self/mountinfo");
    const std::string prefix = scratch_.path().string() + "/";
    for (std::string line; std::getline(table, line);) {
      std::istringstream fields(line);
      std::string id;
      std::string parent;
      std::string device;
      std::string root;
      std::string at;
      fields >> id >> parent >> device >> root >> at;
      if (at.starts_with(prefix)) {
        below.push_back(at);
      }
    }
    std::sort(below.begin(), below.end(),
              [](const std::string& a, const std::string& b) {
                return a.size() > b.size();
              });
    for (const std::string& at : below) {
      ::umount2(at.c_str(), MNT_DETACH);
    }
  }
  [[nodiscard]] const fs::path& path() const { return scratch_.path(); }

 private:
  e2e::Scratch scratch_;
};

// Fills a file system up but for about `room` bytes: a file that takes
// every free block there is, written through `via` (the folder on the file
// system that takes the writes; for the share, the server's own folder).
// The room is kept by a file written first and removed at the end, since
// a full file system may refuse even to cut a file short.
void fill_up(const fs::path& via, off_t room) {
  const fs::path keep = via / "ROOM";
  if (room > 0) {
    write_file(keep, std::string(static_cast<std::size_t>(room), 'r'));
  }
  const fs::path filler = via / "FILLER";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  struct statvfs st {};
  if (::statvfs(via.c_str(), &st) == 0) {
    const auto available = static_cast<off_t>(st.f_bavail * st.f_frsize);
    // Where blocks can be reserved at once (not every driver can), the
    // bulk goes fast; the rest is written out.
    if (::fallocate(fd, 0, 0, available / 10 * 9) == 0) {
      ::lseek(fd, 0, SEEK_END);
    }
  }
  // Some file systems find room again once what was written is on the
  // disk: written until a round finds none.
  const std::string block(std::size_t{64} << 10U, 'f');
  for (int round = 0; round < 5; ++round) {
    off_t wrote = 0;
    for (std::size_t size = block.size(); size >= 512; size /= 8) {
      while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        wrote += static_cast<off_t>(size);
      }
    }
    ::fsync(fd);
    if (wrote == 0) {
      break;
    }
  }
  ::fsync(fd);
  ::close(fd);
  if (room > 0) {
    fs::remove(keep);
  }
  ::sync();
}

// A file system of one kind, made in an image in `dir` and mounted at
// dir/disk (for the share: a tmpfs at dir/server, served and mounted at
// dir/clients), for as long as the object lives. A failure fails the test.
class TestDisk {
 public:
  TestDisk(Kind kind, const fs::path& dir) {
    const fs::path image = dir / "disk.img";
    const fs::path at = dir / "disk";
    fs::create_directories(at);
    const std::string img = quoted(image.string());
    const std::string mnt = quoted(at.string());
    std::string make;
    switch (kind) {
      case Kind::kExt4:
        make = "truncate -s 64M " + img + " && mkfs.ext4 -q -m 0 -F " + img +
               " && mount -o loop " + img + " " + mnt;
        break;
      case Kind::kBtrfs:
        make = "truncate -s 128M " + img +
               " && mkfs.btrfs -q --mixed -d single -m single " + img +
               " && mount -o loop " + img + " " + mnt;
        break;
      case Kind::kXfs:
        make = "truncate -s 300M " + img + " && mkfs.xfs -q " + img +
               " && mount -o loop " + img + " " + mnt;
        break;
      case Kind::kExfat:
        make = "truncate -s 32M " + img + " && mkfs.exfat " + img +
               " && mount -t exfat-fuse -o loop " + img + " " + mnt;
        break;
      case Kind::kNtfs:
        make = "truncate -s 32M " + img + " && mkntfs -F -f -q " + img +
               " && mount -t ntfs-3g -o loop " + img + " " + mnt;
        break;
      case Kind::kSmb: {
        const fs::path server = dir / "server";
        fs::create_directories(server);
        if (::mount("tmpfs", server.c_str(), "tmpfs", 0, "size=16m") != 0) {
          ADD_FAILURE() << "mounting a tmpfs for the share";
          return;
        }
        smb_ = std::make_unique<e2e::SmbShare>(server, dir / "clients");
        if (smb_->ok()) {
          path_ = smb_->share();
          fill_via_ = server;
        }
        return;
      }
    }
    if (e2e::shell("(" + make + ") >/dev/null 2>" +
                   quoted((dir / "mount.err").string()))) {
      path_ = at;
      fill_via_ = at;
    } else {
      ADD_FAILURE() << "no " << kind_name(kind)
                    << " file system: " << read_file(dir / "mount.err");
    }
  }
  TestDisk(const TestDisk&) = delete;
  TestDisk& operator=(const TestDisk&) = delete;
  // The share is taken down here; the mounts go with the scratch folder,
  // and whatever is left with the namespaces.
  ~TestDisk() = default;

  [[nodiscard]] bool ok() const { return !path_.empty(); }
  // The folder the programs run in.
  [[nodiscard]] const fs::path& path() const { return path_; }
  // The folder through which the file system is filled.
  [[nodiscard]] const fs::path& fill_via() const { return fill_via_; }

 private:
  fs::path path_;
  fs::path fill_via_;
  std::unique_ptr<e2e::SmbShare> smb_;
};

// A small tmpfs at `at`: the reference for a full disk and a read-only
// mount (the namespaces' own, gone with them).
bool mount_tmpfs(const fs::path& at, const std::string& size) {
  fs::create_directories(at);
  const std::string data = "size=" + size;
  return ::mount("tmpfs", at.c_str(), "tmpfs", 0, data.c_str()) == 0;
}

// Makes a read-only view of `from` at `at`: a bind mount made read-only.
bool read_only_view(const fs::path& from, const fs::path& at) {
  fs::create_directories(at);
  return ::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                 nullptr) == 0;
}

// What runs and their folder come to: each run's output and status, then
// every entry below the folder with what a file holds (a long one by its
// size and a hash of it, so that a difference is shown in a line).
class Record {
 public:
  // `cwd_file` takes the folder a run with C changed to: a file off the
  // disk under test.
  Record(fs::path root, fs::path cwd_file)
      : root_(std::move(root)), cwd_file_(std::move(cwd_file)) {}

  // Runs a built program in `where`, a folder below the root (or the root),
  // bounded in time, and notes what it printed.
  void run(const fs::path& where, const std::string& name,
           const std::vector<std::string>& args,
           const std::optional<std::string>& when = std::nullopt) {
    e2e::RunOptions options;
    options.cwd = where;
    options.env["COMSPEC"] = std::nullopt;
    options.env["DAYDIR_CWD_FILE"] = cwd_file_.string();
    options.prefix = {"timeout", "-s", "KILL", "60"};
    if (when) {
      const std::vector<std::string> clock = e2e::frozen_clock(*when);
      options.prefix.insert(options.prefix.end(), clock.begin(), clock.end());
      const char* asan = std::getenv("ASAN_OPTIONS");  // NOLINT
      options.env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") +
                                    ":verify_asan_link_order=0";
    }
    const e2e::Run r = e2e::run(e2e::program(name), args, options);
    std::string line = name;
    for (const std::string& a : args) {
      line += " " + a;
    }
    // Where a run ended on a library's report, the address it names is
    // the place in the program's memory, different in each run.
    static const std::regex kAddress(" at address [0-9A-F]{4}:[0-9A-F]{4}");
    lines_.push_back(line + " -> " + std::to_string(r.status) + "\n" +
                     std::regex_replace(r.out, kAddress, " at address ...") +
                     r.err);
    // The folder a run with C changed to, as a name below the root.
    if (fs::exists(cwd_file_)) {
      std::string moved = read_file(cwd_file_);
      const std::string root = fs::weakly_canonical(root_).string();
      if (moved.starts_with(root)) {
        moved = "<root>" + moved.substr(root.size());
      }
      lines_.push_back("changed to " + moved);
      fs::remove(cwd_file_);
    }
  }

  // Notes every entry below the root (a filler file only by name).
  void note_folder() {
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(root_);
         it != fs::recursive_directory_iterator(); ++it) {
      const fs::directory_entry& entry = *it;
      const std::string name = fs::relative(entry.path(), root_).string();
      if (name == "lost+found") {  // ext4's own
        it.disable_recursion_pending();
      } else if (entry.is_directory()) {
        found.push_back(name + "/");
      } else if (entry.path().filename() == "FILLER") {
        found.push_back(name);
      } else {
        found.push_back(name + ": " + shown(read_file(entry.path())));
      }
    }
    std::sort(found.begin(), found.end());
    lines_.insert(lines_.end(), found.begin(), found.end());
  }

  [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }

 private:
  static std::string shown(const std::string& bytes) {
    if (bytes.size() <= 200) {
      return bytes;
    }
    return std::to_string(bytes.size()) + " bytes, hash " +
           std::to_string(std::hash<std::string>{}(bytes));
  }

  fs::path root_;
  fs::path cwd_file_;
  std::vector<std::string> lines_;
};

// `count` numbered lines of `words`, each ending in CR LF.
std::string numbered_lines(int count, const std::string& words) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    out += words + " " + std::to_string(i) + "\r\n";
  }
  return out;
}

// A set of runs in a folder: what it starts with and what is run there.
using Runs = std::function<void(const fs::path& folder, Record& record)>;

class FileSystem : public ::testing::TestWithParam<Kind> {
 protected:
  // The runs in a folder of the machine's own file system and on the disk;
  // both records must be the same.
  void compare(const Runs& runs) {
    MountScratch scratch;
    const fs::path reference_root = scratch.path() / "reference" / "here";
    fs::create_directories(reference_root);
    Record reference(reference_root, scratch.path() / "cwd");
    runs(reference_root, reference);
    reference.note_folder();

    TestDisk disk(GetParam(), scratch.path() / "test");
    ASSERT_TRUE(disk.ok());
    const fs::path root = disk.path() / "here";
    fs::create_directories(root);
    Record on_disk(root, scratch.path() / "cwd");
    runs(root, on_disk);
    on_disk.note_folder();
    EXPECT_EQ(on_disk.lines(), reference.lines());
  }
};

// TXTSWAP growing, shrinking and removing empty lines, on a 3,000-byte
// login script (over the size of one write, so that the file must be cut
// where the rewrite ends), a 1 MB file and a file with long lines; the
// names as the user types them, in another case than on the disk.
TEST_P(FileSystem, TxtswapRewrites) {
  FILE_SYSTEMS_TEST_SET_UP();
  compare([](const fs::path& folder, Record& record) {
    const std::string login =
        numbered_lines(100, "NET USE F: \\\\MYSERVER\\APPS");
    write_file(folder / "GROW.BAT", login);
    write_file(folder / "SHRINK.BAT", login);
    write_file(folder / "BLANKS.BAT",
               "\r\n" + numbered_lines(60, "ECHO ON\r\n\r\n") + "\r\n");
    write_file(folder / "BIG.TXT", numbered_lines(50000, "a line of text"));
    write_file(folder / "LONG.TXT",
               std::string(70000, 'x') + "\r\n" + std::string(300, 'y') +
                   "\r\nshort\r\n" + std::string(5000, 'x'));
    record.run(folder, "txtswap", {"grow.bat", "myserver", "newserver"});
    record.run(folder, "txtswap", {"shrink.bat", "\\\\myserver\\apps", "X"});
    record.run(folder, "txtswap", {"Blanks.Bat", "/REMBLANK"});
    record.run(folder, "txtswap", {"big.txt", "line", "row in a longer form"});
    record.run(folder, "txtswap", {"long.txt", "x", "xy"});
    record.run(folder, "txtswap", {"big.txt", "row in a longer form", "L"});
  });
}

// DAYDIR's options and its log under a frozen clock: made, taken, made
// again with a number, made and changed into, removed; then the log.
TEST_P(FileSystem, DaydirOptionsAndLog) {
  FILE_SYSTEMS_TEST_SET_UP();
  compare([](const fs::path& folder, Record& record) {
    const std::string when = "1999-03-22 14:05:09";
    record.run(folder, "daydir", {"L"}, when);
    record.run(folder, "daydir", {"L"}, when);
    record.run(folder, "daydir", {"F", "L"}, when);
    record.run(folder, "daydir", {"F"}, when);
    record.run(folder, "daydir", {"DDMONYY /C /L"}, when);
    record.run(folder, "daydir", {"ddmonyy", "r", "L"}, when);
    record.run(folder, "daydir", {"R", "L"}, when);
    record.run(folder, "daydir", {"R", "L"}, when);
  });
}

// ROWPICK's window at the start, in the middle and at the end of a file,
// and past its end.
TEST_P(FileSystem, RowpickWindows) {
  FILE_SYSTEMS_TEST_SET_UP();
  compare([](const fs::path& folder, Record& record) {
    write_file(folder / "LIST.TXT", numbered_lines(3000, "row"));
    for (const char* line : {"1", "1500", "3000", "3001"}) {
      record.run(folder, "rowpick", {"list.txt", line});
    }
  });
}

// A full disk under TXTSWAP: no room for the copy (the target untouched,
// no copy left), and room for the copy but not for the rewritten text
// (Disk Full; the old text put back, the copy whole). Compared with a small
// tmpfs, the disk of the machine's own kind that fills up: the records hold
// the reports and the target's first lines, and the texts are checked
// apart.
TEST_P(FileSystem, TxtswapOnAFullDisk) {
  FILE_SYSTEMS_TEST_SET_UP();
  // 100,000 bytes, rewritten to 5,140,000: room for the copy (2 MB, which
  // is more than btrfs keeps back for itself) is not room for the rewrite.
  const std::string longer(64, 'A');
  std::string text;
  for (int i = 0; i < 10000; ++i) {
    text += "aaaaaaaa\r\n";
  }
  // Fills the disk after writing T.TXT but for `room` bytes.
  const auto runs = [&](const fs::path& folder, const fs::path& fill_via,
                        Record& record, off_t room) {
    write_file(folder / "T.TXT", text);
    fill_up(fill_via, room);
    record.run(folder, "txtswap", {"T.TXT", "a", longer});
    const std::string after = read_file(folder / "T.TXT");
    record.run(folder, "rowpick", {"T.TXT", "1"});
    // Either way the target holds its old text: untouched when the copy
    // found no room, put back after the rewrite filled the disk.
    EXPECT_TRUE(after == text) << after.size() << " bytes";
    if (room != 0) {
      EXPECT_TRUE(read_file(folder / kCopy) == text);
    }
  };
  for (const off_t room : {off_t{0}, off_t{2} << 20}) {
    SCOPED_TRACE(room);
    MountScratch scratch;
    const fs::path reference_disk = scratch.path() / "reference";
    ASSERT_TRUE(mount_tmpfs(reference_disk, "4m"));
    Record reference(reference_disk, scratch.path() / "cwd");
    runs(reference_disk, reference_disk, reference, room);

    TestDisk disk(GetParam(), scratch.path() / "test");
    ASSERT_TRUE(disk.ok());
    Record on_disk(disk.path(), scratch.path() / "cwd");
    runs(disk.path(), disk.fill_via(), on_disk, room);
    EXPECT_EQ(on_disk.lines(), reference.lines());
    fs::remove(disk.fill_via() / "FILLER");
  }
}

// Every program on a read-only mount: ROWPICK reads as usual, TXTSWAP
// cannot make its copy there, DAYDIR can neither make nor remove.
TEST_P(FileSystem, ReadOnlyMount) {
  FILE_SYSTEMS_TEST_SET_UP();
  const std::string when = "1999-03-22 14:05:09";
  const auto prepare = [](const fs::path& folder) {
    write_file(folder / "T.TXT", "one\r\ntwo\r\nthree\r\n");
    fs::create_directories(folder / "OLD" / "19990322");
  };
  const auto runs = [&](const fs::path& folder, Record& record) {
    record.run(folder, "rowpick", {"t.txt", "2"});
    record.run(folder, "txtswap", {"t.txt", "one", "1"});
    record.run(folder, "daydir", {"L"}, when);
    record.run(folder / "OLD", "daydir", {"R"}, when);
    record.note_folder();
  };
  MountScratch scratch;
  const fs::path reference_disk = scratch.path() / "reference";
  ASSERT_TRUE(mount_tmpfs(reference_disk, "1m"));
  prepare(reference_disk);
  const fs::path reference_view = scratch.path() / "reference-ro";
  ASSERT_TRUE(read_only_view(reference_disk, reference_view));
  Record reference(reference_view, scratch.path() / "cwd");
  runs(reference_view, reference);

  TestDisk disk(GetParam(), scratch.path() / "test");
  ASSERT_TRUE(disk.ok());
  prepare(disk.path());
  const fs::path view = scratch.path() / "test-ro";
  ASSERT_TRUE(read_only_view(disk.path(), view));
  Record on_disk(view, scratch.path() / "cwd");
  runs(view, on_disk);
  EXPECT_EQ(on_disk.lines(), reference.lines());
}

INSTANTIATE_TEST_SUITE_P(, FileSystem,
                         ::testing::Values(Kind::kExt4, Kind::kBtrfs,
                                           Kind::kXfs, Kind::kExfat,
                                           Kind::kNtfs, Kind::kSmb),
                         [](const ::testing::TestParamInfo<Kind>& param) {
                           return kind_name(param.param);
                         });

}  // namespace
