// The Windows installer that `make package-windows` builds beside the zip,
// under Wine in a Wine prefix of its own, as an administrator deploys it:
// installed silently from a batch file, the three programs run by name
// from a new cmd.exe (the system PATH names their folder), removed silently
// from a batch file, and nothing of it left: its folder in Program Files
// gone and the system PATH as it was before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"

namespace {

namespace fs = std::filesystem;

const char* const kSystemEnvironment =
    "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment";

std::string windows_path(const fs::path& p) {
  std::string out = "Z:" + fs::absolute(p).string();
  for (char& c : out) {
    if (c == '/') {
      c = '\\';
    }
  }
  return out;
}

// A Wine prefix made for the test alone, with its own server, which is
// ended with it.
class PrivatePrefix {
 public:
  PrivatePrefix() : path_(dir_.path() / "prefix") {
    boot_ok_ = run({"wineboot", "-i"}, 300).status == 0;
    settle();
  }
  PrivatePrefix(const PrivatePrefix&) = delete;
  PrivatePrefix& operator=(const PrivatePrefix&) = delete;
  ~PrivatePrefix() { (void)run({"wineserver", "-k"}, 60); }

  [[nodiscard]] bool booted() const { return boot_ok_; }
  [[nodiscard]] const fs::path& path() const { return path_; }
  [[nodiscard]] const fs::path& scratch() const { return dir_.path(); }

  // A Wine command in this prefix, bounded in time.
  [[nodiscard]] e2e::Run run(const std::vector<std::string>& words,
                             int seconds) const {
    e2e::RunOptions options;
    options.cwd = dir_.path();
    options.env["WINEPREFIX"] = path_.string();
    options.env["WINEARCH"] = "win64";
    options.env["WINEDEBUG"] = "-all";
    options.env["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
    options.prefix = {"timeout", "-k", "10", std::to_string(seconds)};
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    return e2e::run(words.front(), rest, options);
  }
  // Waits until every process of the prefix has ended, so that what an
  // installer wrote to the registry is what the next process reads.
  void settle() const { (void)run({"wineserver", "-w"}, 120); }

  // A batch file of these lines, run by a new cmd.exe in the scratch
  // folder.
  [[nodiscard]] e2e::Run batch(const std::string& name,
                               const std::vector<std::string>& lines) const {
    std::string bat = "@echo off\r\n";
    for (const std::string& line : lines) {
      bat += line + "\r\n";
    }
    e2e::write_file(dir_.path() / name, bat);
    e2e::Run r = run({"wine", "cmd.exe", "/c", name}, 300);
    settle();
    return r;
  }

  [[nodiscard]] std::string system_path() const {
    return run({"wine", "reg", "query", kSystemEnvironment, "/v", "PATH"}, 60)
        .out;
  }
  [[nodiscard]] std::vector<std::string> program_files() const {
    return e2e::entries(path_ / "drive_c" / "Program Files");
  }

 private:
  e2e::Scratch dir_;
  fs::path path_;
  bool boot_ok_ = false;
};

fs::path installer() {
  for (const auto& e : fs::directory_iterator(e2e::wine_dir().parent_path())) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("batch-tools-") && name.ends_with("-win64.msi")) {
      return e.path();
    }
  }
  return {};
}

TEST(Installer, InstallsRunsFromPathAndUninstallsLeavingNothing) {
  ASSERT_TRUE(e2e::on_wine()) << "E2E_WINE must name the Windows build's bin";
  const fs::path msi = installer();
  ASSERT_FALSE(msi.empty()) << "no installer beside " << e2e::wine_dir();
  const PrivatePrefix prefix;
  ASSERT_TRUE(prefix.booted());
  const std::string path_before = prefix.system_path();
  const std::vector<std::string> files_before = prefix.program_files();
  ASSERT_NE(path_before, "");

  const e2e::Run installed = prefix.batch(
      "INSTALL.BAT", {"start /wait msiexec /i " + windows_path(msi) + " /qn"});
  EXPECT_EQ(installed.status, 0) << installed.out << installed.err;
  const fs::path folder =
      prefix.path() / "drive_c" / "Program Files" / "Batch Tools";
  for (const char* f :
       {"txtswap.exe", "rowpick.exe", "daydir.exe", "daydir.cmd",
        "manual/txtswap.txt", "manual/daydir.txt", "manual/rowpick.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(folder / f)) << f;
  }
  EXPECT_NE(prefix.system_path().find("C:\\Program Files\\Batch Tools"),
            std::string::npos)
      << prefix.system_path();

  // A new cmd.exe finds all three by name.
  const std::string sample = "one\r\ntwo\r\nthree\r\n";
  e2e::write_file(prefix.scratch() / "S.BAT", sample);
  const e2e::Scratch linux_dir;
  linux_dir.write("S.BAT", sample);
  e2e::RunOptions here;
  here.cwd = linux_dir.path();
  const std::string rowpick_out =
      e2e::run(e2e::linux_program("rowpick"), {"S.BAT 2"}, here).out;
  const e2e::Run used = prefix.batch(
      "RUN.BAT", {"rowpick S.BAT 2", "txtswap S.BAT two TWO", "type S.BAT",
                  "daydir", "call daydir.cmd ddmonyy c", "echo %CD%"});
  EXPECT_EQ(used.out.substr(0, rowpick_out.size()), rowpick_out) << used.out;
  EXPECT_NE(used.out.find("one\r\nTWO\r\nthree\r\n"), std::string::npos)
      << used.out;
  const e2e::Run today =
      e2e::run(e2e::linux_program("daydir"), {"ddmonyy"}, here);
  ASSERT_EQ(today.status, 0);
  std::vector<std::string> made;
  for (const std::string& e : e2e::entries(linux_dir.path())) {
    if (e != "S.BAT") {
      made.push_back(e);
    }
  }
  ASSERT_EQ(made.size(), 1U);
  EXPECT_TRUE(fs::is_directory(prefix.scratch() / made[0])) << made[0];
  EXPECT_NE(used.out.find("\\" + made[0] + "\r\n"), std::string::npos)
      << used.out;

  const e2e::Run removed = prefix.batch(
      "REMOVE.BAT", {"start /wait msiexec /x " + windows_path(msi) + " /qn"});
  EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(prefix.program_files(), files_before);
  EXPECT_EQ(prefix.system_path(), path_before);
  const e2e::Run gone = prefix.batch("GONE.BAT", {"rowpick S.BAT 2"});
  EXPECT_EQ(gone.out.find("two"), std::string::npos) << gone.out;
}

}  // namespace
