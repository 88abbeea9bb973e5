// Installing the build into a staging folder (DESTDIR), running the
// installed programs there, and removing them again with the uninstall
// script from the list the install wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"

namespace {

namespace fs = std::filesystem;

// The files and folders under a folder, relative to it, sorted.
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    out.push_back(fs::relative(e.path(), root).string() +
                  (e.is_directory() ? "/" : ""));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Install, InstalledProgramsRunAndUninstallRemovesEveryFile) {
  const e2e::Scratch stage;
  const fs::path prefix = e2e::install_into(stage.path());
  ASSERT_FALSE(::testing::Test::HasFailure());
  for (const char* file :
       {"bin/txtswap", "bin/daydir", "bin/rowpick", "bin/minicmd",
        "share/man/man1/txtswap.1", "share/man/man1/minicmd.1",
        "share/dosutils/shell/daydir.bash", "share/dosutils/shell/daydir.fish",
        "share/dosutils/shell/daydir.zsh"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  // The installed txtswap finds the interpreter installed beside it.
  const e2e::Scratch work;
  work.write("login.bat", "NET USE F: \\\\old\\apps\r\n");
  e2e::RunOptions in_work;
  in_work.cwd = work.path();
  in_work.env["COMSPEC"] = std::nullopt;
  const e2e::Run swap = e2e::run((prefix / "bin" / "txtswap").string(),
                                 {"login.bat", "old", "new"}, in_work);
  EXPECT_EQ(swap.out, "");
  EXPECT_EQ(work.read("login.bat"), "NET USE F: \\\\NEW\\apps\r\n");

  const fs::path build = e2e::bin_dir().parent_path();
  e2e::RunOptions options;
  options.env["DESTDIR"] = stage.path().string();
  const e2e::Run uninstall = e2e::run(
      "cmake",
      {"-DMANIFEST=" + (build / "install_manifest_Unspecified.txt").string(),
       "-P", std::string(SOURCE_DIR) + "/cmake/uninstall.cmake"},
      options);
  ASSERT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
  // Only the shared folders stay; the project's own are gone.
  EXPECT_EQ(tree(stage.path()),
            (std::vector<std::string>{
                "usr/", "usr/local/", "usr/local/bin/", "usr/local/share/",
                "usr/local/share/man/", "usr/local/share/man/man1/"}));
}

}  // namespace
