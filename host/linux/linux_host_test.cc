// The real host on the real disk: each test works in a fresh scratch
// directory that it changes into, and the former current directory is
// restored afterwards.
#include "host/linux/linux_host.h"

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

std::unique_ptr<InterpreterHost> host_with_args(std::vector<std::string> args) {
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  return make_linux_host(static_cast<int>(args.size()), argv.data());
}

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
    base_ = "C:\\" + cwd.value + "\\";
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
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
  fs::path old_cwd_;
  fs::path dir_;
  std::unique_ptr<InterpreterHost> host_;
  std::string base_;
};

TEST(LinuxHostTail, ArgumentsJoinedWithBlanksAndCutAtCarriageReturn) {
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

TEST_F(LinuxHostTest, AFullDiskIsAShortWrite) {
  // /dev/full refuses every write with ENOSPC.
  const auto h = host_->open_file("C:\\DEV\\FULL", OpenMode::kWrite);
  ASSERT_TRUE(h.ok());
  const auto w = host_->write(h.value, bytes("data"));
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.value, 0U);
  host_->close(h.value);
}

// The interpreter's COPY: a replacement filled from other files takes its
// name only when named, replacing what stood there at once.
TEST_F(LinuxHostTest, AReplacementTakesTheNameOnlyWhenNamed) {
  put("A.TXT", "old");
  put("SRC.TXT", "0123456789");
  const auto src = host_->open_file(full("SRC.TXT"), OpenMode::kRead);
  ASSERT_TRUE(src.ok());
  ASSERT_TRUE(host_->seek(src.value, 3, Whence::kStart).ok());
  const auto h = host_->create_replacement(full("A.TXT"));
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(host_->write(h.value, bytes("new ")).value, 4U);
  EXPECT_TRUE(host_->copy_rest(src.value, h.value).ok());
  EXPECT_EQ(get("A.TXT"), "old");
  EXPECT_TRUE(host_->commit_replacement(h.value).ok());
  EXPECT_EQ(get("A.TXT"), "new 3456789");
  EXPECT_EQ(host_->close(h.value).code, kInvalidHandle);
  // A new name is made under its DOS name; the NUL device keeps nothing.
  const auto made = host_->create_replacement(full("c.txt"));
  ASSERT_TRUE(made.ok());
  EXPECT_TRUE(host_->commit_replacement(made.value).ok());
  const auto nul = host_->create_replacement(full("NUL"));
  ASSERT_TRUE(nul.ok());
  EXPECT_EQ(host_->write(nul.value, bytes("x")).value, 1U);
  EXPECT_TRUE(host_->commit_replacement(nul.value).ok());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "C.TXT", "SRC.TXT"}));
  EXPECT_EQ(get("C.TXT"), "");
  // Only a replacement is named.
  EXPECT_EQ(host_->commit_replacement(src.value).code, kInvalidHandle);
  host_->close(src.value);
}

// The names a shell is handed: the host path of the current directory, and
// a relative name made full in the directory it is asked in.
TEST_F(LinuxHostTest, SystemNamesAreHostPathsAndALineEndsInALineFeed) {
  fs::create_directory(dir_ / "sub");
  const std::string here = fs::canonical(dir_).string();
  EXPECT_EQ(host_->system_full_name(""), here);
  EXPECT_EQ(host_->system_full_name("/tmp/x"), "/tmp/x");
  const std::string out = host_->system_full_name("cwd.out");
  EXPECT_EQ(out, here + "/cwd.out");
  ASSERT_TRUE(host_->change_directory("SUB").ok());
  host_->write_system_line(out, host_->system_full_name(""));
  EXPECT_EQ(get("cwd.out"), here + "/sub\n");
  host_->write_system_line(out, "");
  EXPECT_EQ(get("cwd.out"), "");
}

TEST_F(LinuxHostTest, RedirectedOutputIsWrittenBeforeAChildAndAtFinish) {
  const fs::path out = dir_ / "stdout.txt";
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, STDOUT_FILENO);
  ::close(file);
  auto h = host_with_args({});
  h->write_stdout("abc\r\n");
  const std::string before_child = get("stdout.txt");
  h->run_child_program(full("MISSING.COM"), "");
  const std::string after_child = get("stdout.txt");
  h->write_stdout("def");
  h->finish();
  const std::string at_finish = get("stdout.txt");
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_FALSE(h->stdout_is_console());
  EXPECT_EQ(before_child, "");
  EXPECT_EQ(after_child, "abc\r\n");
  EXPECT_EQ(at_finish, "abc\r\ndef");
}

TEST_F(LinuxHostTest, EnvironmentHoldsTheProcessVariables) {
  ::setenv("LINUXHOST_TEST", "a=b", 1);
  const auto env = host_->environment();
  ::unsetenv("LINUXHOST_TEST");
  EXPECT_NE(std::find(env.begin(), env.end(), "LINUXHOST_TEST=a=b"), env.end());
}

TEST_F(LinuxHostTest, RunProgramStartsAndWaitsOrRefuses) {
  put("tool.sh", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > ran.txt\n");
  fs::permissions(dir_ / "tool.sh", fs::perms::owner_all);
  put("plain.com", "not a program");
  put("junk.com", "\x01\x02 not a known format");
  fs::permissions(dir_ / "junk.com", fs::perms::owner_all);
  EXPECT_EQ(host_->run_child_program(full("MISSING.COM"), "/C X").code,
            kFileNotFound);
  EXPECT_EQ(host_->run_child_program((dir_ / "missing").string(), "/C X").code,
            kFileNotFound);
  EXPECT_EQ(host_->run_child_program(full("PLAIN.COM"), "/C X").code,
            kAccessDenied);
  EXPECT_EQ(host_->run_child_program(full("JUNK.COM"), "/C X").code,
            kBadFormat);
  ASSERT_TRUE(
      host_->run_child_program(full("TOOL.SH"), "/C COPY A B > NUL").ok());
  EXPECT_EQ(get("ran.txt"), "1|/C COPY A B > NUL");
}

}  // namespace
}  // namespace host
