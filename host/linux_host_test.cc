// The real host on the real disk: each test works in a fresh scratch
// directory that it changes into, and the former current directory is
// restored afterwards.
#include "host/linux_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

// Takes the arguments without the program name and puts "prog" before them. The pointers lead into
// the local strings and are valid only during the call.
std::unique_ptr<Host> host_with_args(std::vector<std::string> args) {
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) {
    argv.push_back(a.data());
  }
  // The closing null is not counted in argc, which is the number of strings.
  argv.push_back(nullptr);
  return make_linux_host(static_cast<int>(args.size()), argv.data());
}

// A view of the same bytes, not a copy: the text must outlive its use.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class LinuxHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    std::string templ = (fs::temp_directory_path() / "lhtestXXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    fs::current_path(dir_);
    host_ = host_with_args({});
    const auto cwd = host_->current_directory('C');
    ASSERT_TRUE(cwd.ok());
    // The host gives its current directory without drive and leading backslash, so TMP\X becomes
    // C:\TMP\X\. Asking the host also gives the form under which it knows the long scratch name.
    base_ = "C:\\" + cwd.value + "\\";
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    // A test may have taken rights away from the directory; without them remove_all could fail,
    // and this form of it throws.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  // A DOS full name in the scratch directory.
  [[nodiscard]] std::string full(const std::string& name) const {
    return base_ + name;
  }
  void put(const std::string& host_name, const std::string& content) const {
    fs::create_directories((dir_ / host_name).parent_path());
    std::ofstream(dir_ / host_name, std::ios::binary) << content;
  }
  [[nodiscard]] std::string get(const std::string& host_name) const {
    std::ifstream in(dir_ / host_name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The whole content behind a DOS name, or the fault of opening it.
  Result<std::string> slurp(const std::string& dos_name) {
    const auto h = host_->open_file(full(dos_name), OpenMode::kRead);
    if (!h.ok()) {
      return {{}, h.fault};
    }
    std::string out;
    std::uint8_t buf[64];
    for (;;) {
      const auto n = host_->read(h.value, buf);
      if (!n.ok() || n.value == 0) {
        break;
      }
      out.append(reinterpret_cast<const char*>(buf), n.value);
    }
    EXPECT_TRUE(host_->close(h.value).ok());
    return {out, {}};
  }

  fs::path old_cwd_;
  fs::path dir_;
  std::unique_ptr<Host> host_;
  std::string base_;
};

TEST(LinuxHostTail, ArgumentsJoinedWithBlanksAndCutAtCarriageReturn) {
  // Blanks inside an argument stay as they are, and an empty argument still gets its joining
  // blank, hence the one at the end of "a b  c ". A carriage return also cuts off all later
  // arguments.
  const struct {
    std::vector<std::string> args;
    const char* tail;
  } cases[] = {
      {{}, ""},
      {{"LOGIN.BAT"}, "LOGIN.BAT"},
      {{"a", "b  c", ""}, "a b  c "},
      {{"one\rtwo", "three"}, "one"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_with_args(c.args)->command_tail(), c.tail);
  }
}

TEST(LinuxHostTail, TheInterpretersArgumentsMakeItsTail) {
  struct Case {
    std::vector<const char*> argv;
    const char* tail;
  };
  // These arrays have no closing null, so the count alone must bound the reading.
  const std::vector<Case> cases = {
      {{"minicmd"}, ""},
      {{"minicmd", "/C COPY A B > NUL"}, "/C COPY A B > NUL"},
      {{"minicmd", "/C", "COPY", "A", "B"}, "/C COPY A B"},
      {{"minicmd", "/C COPY A B\r> NUL"}, "/C COPY A B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tail_of_arguments(static_cast<int>(c.argv.size()), c.argv.data()),
              c.tail);
  }
}

TEST_F(LinuxHostTest, FilesAreFoundUnderTheirEightThreeNames) {
  put("report.text", "derived");
  put("config.sys", "config");
  put("abcdefgh.ij", "exact");
  put("abcdefghij", "second");
  put("readme", "readme");
  put("data/Inner.Txt", "inner");
  const struct {
    const char* dos;
    const char* content;
  } cases[] = {
      {"REPORT.TEX", "derived"},    {"CONFIG.SYS", "config"},
      {"ABCDEFGH.IJ", "exact"},     {"README ", "readme"},
      {"DATA\\INNER.TXT", "inner"},
  };
  for (const auto& c : cases) {
    const auto r = slurp(c.dos);
    EXPECT_TRUE(r.ok()) << c.dos;
    EXPECT_EQ(r.value, c.content) << c.dos;
  }
}

TEST_F(LinuxHostTest, RefusalsOfOpening) {
  put("x.tar.gz", "");
  put(".profile", "");
  put("locked.txt", "");
  fs::permissions(dir_ / "locked.txt", fs::perms::owner_read);
  fs::create_directory(dir_ / "subdir");
  const struct {
    const char* dos;
    OpenMode mode;
    std::uint16_t code;
  } cases[] = {
      {"MISSING.TXT", OpenMode::kRead, kFileNotFound},
      {"NODIR\\A.TXT", OpenMode::kRead, kPathNotFound},
      {"X.TAR", OpenMode::kRead, kFileNotFound},
      {"SUBDIR", OpenMode::kRead, kAccessDenied},
      {"LOCKED.TXT", OpenMode::kWrite, kAccessDenied},
      {"LOCKED.TXT", OpenMode::kReadWrite, kAccessDenied},
      {"LOCKED.TXT", OpenMode::kRead, 0},
      {"NODIR\\NUL", OpenMode::kWrite, kPathNotFound},
  };
  for (const auto& c : cases) {
    const auto h = host_->open_file(full(c.dos), c.mode);
    EXPECT_EQ(h.fault.code, c.code) << c.dos;
    if (h.ok()) {
      host_->close(h.value);
    }
  }
  EXPECT_EQ(host_->open_file("D:\\A.TXT", OpenMode::kRead).fault.critical,
            Critical::kUnknownUnit);
}

TEST_F(LinuxHostTest, CreateReadWriteSeekTruncate) {
  const auto h = host_->create_file(full("NEW.TXT"));
  ASSERT_TRUE(h.ok());
  EXPECT_FALSE(host_->is_device(h.value));
  EXPECT_EQ(host_->write(h.value, bytes("hello world")).value, 11U);
  EXPECT_EQ(host_->seek(h.value, 0, Whence::kStart).value, 0);
  std::uint8_t buf[5];
  EXPECT_EQ(host_->read(h.value, buf).value, 5U);
  EXPECT_EQ(std::string(buf, buf + 5), "hello");
  EXPECT_EQ(host_->seek(h.value, -3, Whence::kEnd).value, 8);
  EXPECT_TRUE(host_->truncate(h.value).ok());
  EXPECT_EQ(host_->seek(h.value, 0, Whence::kEnd).value, 8);
  EXPECT_EQ(host_->seek(h.value, -1, Whence::kStart).fault.code, 25);
  EXPECT_TRUE(host_->close(h.value).ok());
  EXPECT_EQ(host_->close(h.value).code, 6);
  // A new file is named as DOS holds it.
  EXPECT_EQ(get("NEW.TXT"), "hello wo");
}

TEST_F(LinuxHostTest, CreateEmptiesTheEntryTheNameFinds) {
  put("report.text", "old contents");
  const auto h = host_->create_file(full("REPORT.TEX"));
  ASSERT_TRUE(h.ok());
  host_->close(h.value);
  EXPECT_EQ(get("report.text"), "");
  EXPECT_FALSE(fs::exists(dir_ / "REPORT.TEX"));
}

TEST_F(LinuxHostTest, WritingAReadOnlyHandleIsAccessDenied) {
  put("a.txt", "abc");
  const auto h = host_->open_file(full("A.TXT"), OpenMode::kRead);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(host_->write(h.value, bytes("x")).fault.code, kAccessDenied);
  host_->close(h.value);
}

TEST_F(LinuxHostTest, AFullDiskIsAShortWrite) {
  // /dev/full refuses every write with ENOSPC.
  const auto h = host_->open_file("C:\\DEV\\FULL", OpenMode::kWrite);
  ASSERT_TRUE(h.ok());
  // The full disk shows as success with a count of 0, not as a fault, so callers have to compare
  // counts.
  const auto w = host_->write(h.value, bytes("data"));
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.value, 0U);
  host_->close(h.value);
}

TEST_F(LinuxHostTest, NulIsTheNullDeviceInAnyExistingDirectory) {
  fs::create_directory(dir_ / "sub");
  for (const char* name : {"NUL", "NUL.TXT", "SUB\\NUL"}) {
    const auto h = host_->create_file(full(name));
    ASSERT_TRUE(h.ok()) << name;
    EXPECT_TRUE(host_->is_device(h.value));
    EXPECT_EQ(host_->write(h.value, bytes("gone")).value, 4U);
    host_->close(h.value);
  }
  EXPECT_FALSE(fs::exists(dir_ / "NUL"));
}

TEST_F(LinuxHostTest, DeleteFile) {
  put("a.txt", "");
  put("ro.txt", "");
  fs::permissions(dir_ / "ro.txt", fs::perms::owner_read);
  fs::create_directory(dir_ / "sub");
  EXPECT_TRUE(host_->delete_file(full("A.TXT")).ok());
  EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
  EXPECT_EQ(host_->delete_file(full("A.TXT")).code, kFileNotFound);
  EXPECT_EQ(host_->delete_file(full("NO\\A.TXT")).code, kPathNotFound);
  EXPECT_EQ(host_->delete_file(full("RO.TXT")).code, kAccessDenied);
  EXPECT_EQ(host_->delete_file(full("SUB")).code, kAccessDenied);
}

TEST_F(LinuxHostTest, FindFilesMatchesOrdinaryFilesAsDosDoes) {
  for (const char* name :
       {"a.txt", "b.txt", "ab.doc", "readme", "report.text", "x.tar.gz"}) {
    put(name, "");
  }
  fs::create_directory(dir_ / "dir.txt");
  const struct {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"*.TXT", {"A.TXT", "B.TXT"}},
      {"?.TXT", {"A.TXT", "B.TXT"}},
      {"A?.*", {"A.TXT", "AB.DOC"}},
      {"*", {"README"}},
      {"*.TE?", {"REPORT.TEX"}},
      {"*.*", {"A.TXT", "AB.DOC", "B.TXT", "README", "REPORT.TEX"}},
      {"NONE.*", {}},
  };
  for (const auto& c : cases) {
    const auto r = host_->find_files(full(c.pattern));
    ASSERT_TRUE(r.ok()) << c.pattern;
    std::vector<std::string> expected;
    for (const std::string& n : c.names) {
      expected.push_back(full(n));
    }
    EXPECT_EQ(r.value, expected) << c.pattern;
  }
  EXPECT_EQ(host_->find_files(full("NODIR\\*.*")).fault.code, kPathNotFound);
}

TEST_F(LinuxHostTest, MakeDirectoryUpperCasesAndFindsExistingNames) {
  fs::create_directory(dir_ / "existing");
  EXPECT_TRUE(host_->make_directory("new").ok());
  EXPECT_TRUE(fs::is_directory(dir_ / "NEW"));
  EXPECT_TRUE(host_->make_directory(full("TWO")).ok());
  EXPECT_TRUE(host_->make_directory("new/inner").ok());
  EXPECT_TRUE(fs::is_directory(dir_ / "NEW" / "INNER"));
  const struct {
    const char* name;
    std::uint16_t code;
  } cases[] = {
      {"NEW", kAccessDenied},        {"Existing", kAccessDenied},
      {"missing\\x", kPathNotFound}, {"a*b", kPathNotFound},
      {"\\", kAccessDenied},         {"", kPathNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_->make_directory(c.name).code, c.code) << c.name;
  }
  EXPECT_EQ(host_->make_directory("D:\\X").critical, Critical::kUnknownUnit);
}

TEST_F(LinuxHostTest, RemoveDirectoryRefusesAsDosDoes) {
  fs::create_directories(dir_ / "full" / "child");
  fs::create_directories(dir_ / "here" / "deeper");
  fs::create_directory(dir_ / "empty");
  ASSERT_TRUE(host_->change_directory("here\\deeper").ok());
  const struct {
    const char* name;
    std::uint16_t code;
  } cases[] = {
      {"..\\..\\FULL", kAccessDenied}, {".", kCurrentDirectory},
      {"..", kCurrentDirectory},       {"\\", kCurrentDirectory},
      {"..\\..\\GONE", kPathNotFound}, {"..\\..\\EMPTY", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_->remove_directory(c.name).code, c.code) << c.name;
  }
  EXPECT_FALSE(fs::exists(dir_ / "empty"));
}

TEST_F(LinuxHostTest, ChangeDirectoryAndTheDosCurrentDirectory) {
  fs::create_directories(dir_ / "My.Long.Dir");
  fs::create_directories(dir_ / "longdirectoryname");
  ASSERT_TRUE(host_->change_directory("longdirectoryname").ok());
  EXPECT_EQ("C:\\" + host_->current_directory('C').value + "\\",
            full("LONGDIRE.CTO\\"));
  ASSERT_TRUE(host_->change_directory("c:..").ok());
  ASSERT_TRUE(host_->change_directory("my.long.dir").ok());
  const std::string cwd = host_->current_directory('C').value;
  EXPECT_EQ("C:\\" + cwd + "\\", full("MY.LONG.DIR\\"));
  put("My.Long.Dir/file.txt", "in odd dir");
  EXPECT_EQ(slurp("MY.LONG.DIR\\FILE.TXT").value, "in odd dir");
  EXPECT_EQ(host_->change_directory("nowhere").code, kPathNotFound);
  EXPECT_EQ(host_->current_directory('D').fault.critical,
            Critical::kUnknownUnit);
  ASSERT_TRUE(host_->change_directory("\\").ok());
  EXPECT_EQ(host_->current_directory('C').value, "");
}

TEST_F(LinuxHostTest, FinishHandsOnTheCurrentDirectory) {
  fs::create_directory(dir_ / "sub");
  const fs::path out = dir_ / "cwd.out";
  ::setenv("DAYDIR_CWD_FILE", out.c_str(), 1);
  ASSERT_TRUE(host_->change_directory("SUB").ok());
  host_->finish();
  ::unsetenv("DAYDIR_CWD_FILE");
  EXPECT_EQ(get("cwd.out"), fs::canonical(dir_ / "sub").string() + "\n");
}

TEST_F(LinuxHostTest, RedirectedOutputIsWrittenBeforeAChildAndAtFinish) {
  const fs::path out = dir_ / "stdout.txt";
  // Output still buffered from the test framework would otherwise end up in the redirected file.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, STDOUT_FILENO);
  ::close(file);
  // Made while standard output is already the file, since this is the state under test.
  auto h = host_with_args({});
  h->write_stdout("abc\r\n");
  const std::string before_child = get("stdout.txt");
  // The program does not exist, yet the attempt alone must bring the held output to the file.
  h->run_program(full("MISSING.COM"), "");
  const std::string after_child = get("stdout.txt");
  h->write_stdout("def");
  h->finish();
  const std::string at_finish = get("stdout.txt");
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  // The checks wait until standard output is restored, so that their messages do not go into the
  // file.
  EXPECT_FALSE(h->stdout_is_console());
  EXPECT_EQ(before_child, "");
  EXPECT_EQ(after_child, "abc\r\n");
  EXPECT_EQ(at_finish, "abc\r\ndef");
}

TEST_F(LinuxHostTest, EnvironmentHoldsTheProcessVariables) {
  ::setenv("LINUXHOST_TEST", "a=b", 1);
  // The host was made in SetUp, before the variable was set, so the list must come from the
  // environment as it is at this call. The value has an equals sign of its own, which must
  // survive.
  const auto env = host_->environment();
  ::unsetenv("LINUXHOST_TEST");
  EXPECT_NE(std::find(env.begin(), env.end(), "LINUXHOST_TEST=a=b"), env.end());
}

TEST_F(LinuxHostTest, RunProgramStartsAndWaitsOrRefuses) {
  // The script records its argument count and first argument, which shows whether the tail arrives
  // whole as one argument.
  put("tool.sh", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > ran.txt\n");
  fs::permissions(dir_ / "tool.sh", fs::perms::owner_all);
  // This file gets no execute right and must be refused with kAccessDenied; junk.com below is
  // executable but has no known format and must give kBadFormat.
  put("plain.com", "not a program");
  put("junk.com", "\x01\x02 not a known format");
  fs::permissions(dir_ / "junk.com", fs::perms::owner_all);
  EXPECT_EQ(host_->run_program(full("MISSING.COM"), "/C X").code,
            kFileNotFound);
  EXPECT_EQ(host_->run_program((dir_ / "missing").string(), "/C X").code,
            kFileNotFound);
  EXPECT_EQ(host_->run_program(full("PLAIN.COM"), "/C X").code, kAccessDenied);
  EXPECT_EQ(host_->run_program(full("JUNK.COM"), "/C X").code, kBadFormat);
  ASSERT_TRUE(host_->run_program(full("TOOL.SH"), "/C COPY A B > NUL").ok());
  // Reading the result at once works only if run_program waited for the script to end.
  EXPECT_EQ(get("ran.txt"), "1|/C COPY A B > NUL");
}

}  // namespace
}  // namespace host
