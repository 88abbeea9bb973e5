// daydir.cmd run by Wine's cmd.exe as a user would at the prompt: its
// folder (with a blank in its name) on PATH, the program beside it, and
// "daydir.cmd" typed at the prompt. With the change-into option the prompt
// ends in the new directory (the numbered one with F); without it, or when
// the directory is taken, it stays; the file that carried the directory is
// gone afterwards. "daydir" alone runs the program, which cannot change the
// prompt's directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"

namespace {

namespace fs = std::filesystem;

// The path as Wine's drive C: reaches it (C:\tmp is /tmp in the prefix).
std::string on_c(const fs::path& p) {
  std::string out = "C:" + fs::canonical(p).string();
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::string upper(std::string s) {
  for (char& c : s) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return s;
}

// The last line cmd.exe printed, without its line end.
std::string last_line(const std::string& out) {
  std::string s = out;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) {
    s.pop_back();
  }
  const auto nl = s.find_last_of('\n');
  return nl == std::string::npos ? s : s.substr(nl + 1);
}

TEST(DaydirCmd, TheCommandPromptEndsWhereTheProgramEnded) {
  ASSERT_TRUE(e2e::on_wine()) << "E2E_WINE must name the Windows build's bin";
  const e2e::Scratch dir;
  const fs::path tools = dir.path() / "My Tools";
  fs::create_directories(tools);
  fs::copy_file(e2e::windows_program("daydir"), tools / "daydir.exe");
  fs::copy_file(fs::path(SOURCE_DIR) / "shell" / "daydir.cmd",
                tools / "daydir.cmd");
  fs::create_directories(dir.path() / "TEMP");

  struct Case {
    const char* command;
    const char* tail;
    bool taken;           // 22MAR99 is there before
    const char* ends_in;  // below WORK
    bool left;            // 22MAR99 is there after
  };
  for (const Case c :
       {Case{"daydir.cmd", "DDMONYY /C", false, "\\22MAR99", true},
        Case{"daydir.cmd", "ddmonyy c", false, "\\22MAR99", true},
        Case{"daydir.cmd", "DDMONYY", false, "", true},
        Case{"daydir.cmd", "DDMONYY /C", true, "", true},
        Case{"daydir.cmd", "DDMONYY F C", true, "\\22MAR99.001", true},
        Case{"daydir.cmd", "DDMONYY R C", true, "", false},
        Case{"daydir", "DDMONYY C", false, "", true}}) {
    SCOPED_TRACE(std::string(c.command) + " " + c.tail);
    fs::remove_all(dir.path() / "WORK");
    fs::create_directories(dir.path() / "WORK");
    if (c.taken) {
      fs::create_directories(dir.path() / "WORK" / "22MAR99");
    }
    const std::string work = on_c(dir.path() / "WORK");
    // (Wine's cmd.exe takes the quoted form of SET, set "A=B", apart
    // wrongly before a "&".)
    const std::string line = "set PATH=" + on_c(tools) +
                             ";%PATH%& set TEMP=" + on_c(dir.path() / "TEMP") +
                             "& cd /d " + work + " & " + c.command + " " +
                             c.tail + "& cd";
    e2e::RunOptions options;
    options.cwd = dir.path();
    options.prefix = {"faketime", "-f", "1999-03-22 14:05:09"};
    const e2e::Run r = e2e::run("wine", {"cmd.exe", "/c", line}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(upper(last_line(r.out)), upper(work + c.ends_in)) << r.out;
    EXPECT_EQ(fs::is_directory(dir.path() / "WORK" / "22MAR99"), c.left);
    EXPECT_TRUE(e2e::entries(dir.path() / "TEMP").empty());
  }
}

}  // namespace
