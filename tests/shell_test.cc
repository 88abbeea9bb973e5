// End-to-end tests of the shipped shell functions in real bash, zsh and fish
// (each skipped when that shell is not installed): the directory a program
// leaves in DAYDIR_CWD_FILE becomes the shell's, the arguments reach the
// program unchanged, and the temporary file is gone afterwards. A small
// script stands in for the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/e2e_support.h"

namespace {

namespace fs = std::filesystem;

// The shell's path on the PATH, or nothing.
std::optional<std::string> find_shell(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = dir + "/" + name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

// Writes $TARGET (when set) and a line feed to DAYDIR_CWD_FILE, as the
// program writes its final directory, and its arguments to $ARGS_FILE.
const char* const kFakeProgram =
    "#!/bin/sh\n"
    "printf '[%s]' \"$@\" > \"$ARGS_FILE\"\n"
    "if [ -n \"$TARGET\" ]; then printf '%s\\n' \"$TARGET\" > "
    "\"$DAYDIR_CWD_FILE\"; fi\n"
    "exit 0\n";

struct Shell {
  const char* name;
  const char* functions;  // file under shell/
  std::vector<std::string> options;
  const char* script;  // loads the functions, runs daydir, prints the pwd
};

class ShellFunction : public ::testing::TestWithParam<Shell> {
 protected:
  void SetUp() override {
    shell_ = find_shell(GetParam().name);
    if (!shell_) {
      GTEST_FAIL() << GetParam().name
                   << " is not installed (make check installs it)";
    }
    fs::create_directories(start());
    fs::create_directories(temp());
    dir_.write("fake", kFakeProgram);
    fs::permissions(dir_.path() / "fake", fs::perms::owner_all);
  }

  // Runs daydir (with the arguments "C YMD" and "a b") in a shell started
  // in start(); returns the directory the shell ends in.
  std::string run_daydir(const std::string& target) {
    e2e::RunOptions options;
    options.cwd = start();
    options.env = {
        {"DAYDIR_PROGRAM", (dir_.path() / "fake").string()},
        {"FUNCTIONS",
         std::string(SOURCE_DIR) + "/shell/" + GetParam().functions},
        {"START", start().string()},
        {"TARGET", target},
        {"ARGS_FILE", (dir_.path() / "args").string()},
        {"TMPDIR", temp().string()},
    };
    std::vector<std::string> args = GetParam().options;
    args.emplace_back(GetParam().script);
    const e2e::Run r = e2e::run(*shell_, args, options);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string out = r.out;
    if (!out.empty() && out.back() == '\n') {
      out.pop_back();
    }
    return out;
  }

  [[nodiscard]] fs::path start() const { return dir_.path() / "start"; }
  [[nodiscard]] fs::path temp() const { return dir_.path() / "tmp"; }
  [[nodiscard]] bool temp_is_empty() const { return fs::is_empty(temp()); }

  e2e::Scratch dir_;
  std::optional<std::string> shell_;
};

TEST_P(ShellFunction, TheShellEndsWhereTheProgramEnded) {
  const fs::path made = dir_.path() / "start" / "20261222 new";
  fs::create_directories(made);
  EXPECT_EQ(run_daydir(made.string()), made.string());
  EXPECT_EQ(dir_.read("args"), "[C][YMD][a b]");
  EXPECT_TRUE(temp_is_empty());
}

TEST_P(ShellFunction, WithoutADirectoryWrittenTheShellStays) {
  EXPECT_EQ(run_daydir(""), start().string());
  EXPECT_EQ(dir_.read("args"), "[C][YMD][a b]");
  EXPECT_TRUE(temp_is_empty());
}

TEST_P(ShellFunction, AMissingDirectoryLeavesTheShellWhereItWas) {
  EXPECT_EQ(run_daydir((dir_.path() / "gone").string()), start().string());
  EXPECT_TRUE(temp_is_empty());
}

const char* const kPosixScript =
    ". \"$FUNCTIONS\" && cd \"$START\" && daydir C YMD 'a b'; pwd";

INSTANTIATE_TEST_SUITE_P(
    Shells, ShellFunction,
    ::testing::Values(
        Shell{"bash",
              "daydir.bash",
              {"--norc", "--noprofile", "-c"},
              kPosixScript},
        Shell{"zsh", "daydir.zsh", {"-f", "-c"}, kPosixScript},
        Shell{"fish",
              "daydir.fish",
              {"--no-config", "-c"},
              "source $FUNCTIONS; and cd $START; and daydir C YMD 'a b'; pwd"}),
    [](const ::testing::TestParamInfo<Shell>& shell) {
      return std::string(shell.param.name);
    });

}  // namespace
