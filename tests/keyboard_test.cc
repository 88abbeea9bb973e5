// The keyboard of the built programs, from scripts and in a real terminal
// (tmux): a key wait on redirected standard input takes exactly one byte and
// leaves the rest for the next reader; on the terminal one key press
// continues whatever standard output is, keys typed ahead run in the shell
// afterwards, unseen until then (a paste too, with its line ends, and also
// where keys cannot be handed back to the terminal), and a run in the
// background or stopped with Ctrl-Z never leaves the terminal in its mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/e2e_support.h"
#include "tests/support/tmux_pane.h"

namespace {

namespace fs = std::filesystem;
using e2e::Pane;
using e2e::quoted;

// Waits up to ten seconds for a file to be there.
bool wait_for_file(const fs::path& path) {
  for (int i = 0; i < 200; ++i) {
    if (fs::exists(path)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The text of a file once it is there and not empty.
std::string file_text(const fs::path& path) {
  for (int i = 0; i < 200; ++i) {
    std::string text = e2e::read_file(path);
    if (!text.empty()) {
      return text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

// Waits up to ten seconds for a row that reads exactly `text`.
bool wait_for_whole_row(const Pane& pane, const std::string& text) {
  for (int i = 0; i < 200; ++i) {
    for (const std::string& row : pane.rows()) {
      if (row == text) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(RedirectedKeys, OneByteIsTakenAndTheRestIsLeftForTheNextReader) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "the programs are started by a shell, without the wrapper";
  }
  const e2e::Scratch dir;
  dir.write("keys", "xREST\r\n");
  // Each program's help waits for one key on its first page.
  const std::string keys = quoted((dir.path() / "keys").string());
  for (const std::string program : {"daydir", "txtswap"}) {
    SCOPED_TRACE(program);
    const std::string run = "{ cd " + quoted(dir.path().string()) + " && " +
                            quoted(e2e::program(program)) +
                            (program == "daydir" ? " ?" : "") +
                            " >/dev/null; cat; }";
    EXPECT_EQ(e2e::output_of("cat " + keys + " | " + run), "REST\r\n")
        << "from a pipe";
    EXPECT_EQ(e2e::output_of(run + " < " + keys), "REST\r\n") << "from a file";
  }
}

class TerminalKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (e2e::wrapped()) {
      GTEST_SKIP() << "the shell in the pane starts the programs, without "
                      "the wrapper";
    }
    dir_.write("g.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  }
  [[nodiscard]] fs::path at(const std::string& name) const {
    return dir_.path() / name;
  }
  e2e::Scratch dir_;
};

TEST_F(TerminalKeys, OneKeyContinuesWithStandardOutputRedirected) {
  Pane pane(dir_.path());
  ASSERT_TRUE(pane.started());
  pane.type_line("stty -g > before; " + e2e::program("daydir") +
                 " ? > out.txt; stty -g > after; echo DONE-$((1+1))");
  ASSERT_TRUE(pane.wait_for_mode_other_than(file_text(at("before"))));
  pane.press("x");
  ASSERT_TRUE(pane.wait_for("DONE-2"));
  EXPECT_NE(e2e::read_file(at("out.txt")).find("Default Format"),
            std::string::npos);
  EXPECT_EQ(file_text(at("after")), e2e::read_file(at("before")));
}

TEST_F(TerminalKeys, TypeAheadRunsInTheShellAfterwards) {
  Pane pane(dir_.path());
  ASSERT_TRUE(pane.started());
  // Typed while `sleep` runs: waiting when the program starts.
  pane.type_line("sleep 1; " + e2e::program("rowpick") + " g.txt 3");
  pane.type_line("touch AHEAD");
  EXPECT_TRUE(pane.wait_for(" 5 five"));
  EXPECT_TRUE(wait_for_file(at("AHEAD")));

  // Typed in one burst with the key taken at --More--.
  pane.type_line("clear; " + e2e::program("daydir") + " ?");
  ASSERT_TRUE(pane.wait_for("--More--"));
  pane.press("-l " + quoted("xtouch BURST"));
  pane.press("Enter");
  EXPECT_TRUE(wait_for_file(at("BURST")));
  EXPECT_TRUE(pane.wait_for("Default Format"));
}

TEST_F(TerminalKeys, ABackgroundRunNeverStopsAndLeavesTheModeAlone) {
  Pane pane(dir_.path());
  ASSERT_TRUE(pane.started());
  pane.type_line("stty -g > before; " + e2e::program("rowpick") +
                 " g.txt 3 & wait; echo STATUS-$?; stty -g > after");
  ASSERT_TRUE(pane.wait_for("STATUS-"));
  EXPECT_TRUE(pane.wait_for("STATUS-0")) << "not stopped";
  EXPECT_TRUE(pane.wait_for(" 3 three"));
  EXPECT_EQ(file_text(at("after")), e2e::read_file(at("before")));

  // A key wait in the background waits without stopping; brought to the
  // foreground, one key continues.
  pane.type_line("clear; " + e2e::program("daydir") + " ? &");
  ASSERT_TRUE(pane.wait_for("--More--"));
  pane.type_line("sleep 0.3; jobs");
  EXPECT_TRUE(pane.wait_for("Running"));
  pane.type_line("fg");
  ASSERT_TRUE(pane.wait_for_mode_other_than(e2e::read_file(at("before"))));
  pane.press("x");
  EXPECT_TRUE(pane.wait_for("Default Format"));
}

// Stopped with Ctrl-Z at --More-- and brought back with fg, the help
// waits for one key, and its second page starts on a fresh line below the
// shell's job-control lines instead of over them.
TEST_F(TerminalKeys, AfterCtrlZAndFgOneKeyContinues) {
  Pane pane(dir_.path());
  ASSERT_TRUE(pane.started());
  pane.type_line("stty -g > before; " + e2e::program("daydir") + " ?");
  ASSERT_TRUE(pane.wait_for("--More--"));
  const std::string before = file_text(at("before"));
  ASSERT_TRUE(pane.wait_for_mode_other_than(before));
  pane.press("C-z");
  ASSERT_TRUE(pane.wait_for("Stopped"));
  pane.type_line("stty -g > stopped; fg");
  ASSERT_TRUE(pane.wait_for_mode_other_than(before));
  pane.press("x");
  ASSERT_TRUE(pane.wait_for_rows("Default Format:  YYYYMMDD", "$"));
  const auto rows = pane.rows();
  const auto fg =
      std::find(rows.begin(), rows.end(), "$ stty -g > stopped; fg");
  ASSERT_NE(fg, rows.end());
  ASSERT_LT(fg + 2, rows.end());
  EXPECT_NE((fg - 1)->find("Stopped"), std::string::npos) << *(fg - 1);
  EXPECT_NE((fg + 1)->find("daydir ?"), std::string::npos) << *(fg + 1);
  EXPECT_EQ(*(fg + 2),
            "   Adding a /f to the command line will force the creation of "
            "the directory, if");
  pane.type_line("stty -g > after");
  EXPECT_EQ(file_text(at("stopped")), before) << "as it was while stopped";
  EXPECT_EQ(file_text(at("after")), before);
}

// Keys pasted at either help's --More-- in one burst with the key taken:
// the rest reaches the shell as typed, Enter included, also a shell that
// reads whole lines from the terminal (dash), which must get no bare
// carriage return at the end of its line.
TEST_F(TerminalKeys, APastedBurstAtMoreReachesTheShellAsTyped) {
  struct Case {
    const char* run;
    const char* last;  // the last row of the help's second page
  };
  for (const Case c : {Case{"daydir ?", "Default Format:  YYYYMMDD"},
                       Case{"txtswap", "  UPPERCASE."}}) {
    SCOPED_TRACE(c.run);
    const e2e::Scratch dir;  // a server of its own, not one going away
    Pane pane(dir.path());
    ASSERT_TRUE(pane.started());
    pane.type_line("exec dash");
    pane.type_line("clear; " + e2e::program("") + c.run);
    ASSERT_TRUE(pane.wait_for("--More--"));
    pane.press("-l " + quoted("xtouch AHEAD\r"));
    EXPECT_TRUE(wait_for_file(dir.path() / "AHEAD"));
    EXPECT_TRUE(wait_for_whole_row(pane, c.last));
    pane.type_line("echo NEXT-$((2+3))");
    EXPECT_TRUE(wait_for_whole_row(pane, "NEXT-5"));
    EXPECT_FALSE(fs::exists(dir.path() / "AHEAD\r"));
  }
}

// Over a link whose input comes late, the answer to the cursor question
// comes after the program has placed its screen without it (at 400 ms) or
// just in time (150 ms). The command typed during the run runs as typed,
// unseen until the shell shows it, and nothing of the answer is shown or
// reaches the shell.
TEST_F(TerminalKeys, ALateAnswerNeverReachesTheShellOrTheScreen) {
  const std::string link = "python3 " + quoted(std::string(SOURCE_DIR) +
                                               "/tests/support/slow_link.py");
  struct Case {
    const char* command;
    const char* first;  // the rows the program shows
    const char* last;
  };
  for (const int delay : {150, 400}) {
    for (const Case c :
         {Case{"rowpick g.txt 3", " 1 one", " 5 five"},
          Case{"txtswap nofile.bat old new", "File Not Found - NOFILE.BAT",
               "Error 53:   0"}}) {
      SCOPED_TRACE(std::string(c.command) + " " + std::to_string(delay));
      const e2e::Scratch dir;  // a server of its own, not one going away
      dir.write("g.txt", e2e::read_file(at("g.txt")));
      Pane pane(dir.path(), "C.UTF-8", link + " " + std::to_string(delay));
      ASSERT_TRUE(pane.started());
      pane.type_line("clear; " + e2e::program("") + c.command);
      // Typed once the program runs and has asked.
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      pane.type_line("echo NEXT-$((2+3))");
      ASSERT_TRUE(pane.wait_for_rows("NEXT-5", "$"));
      const auto rows = pane.rows();
      std::size_t first = 0;
      while (first < rows.size() && rows[first] != c.first) {
        ++first;
      }
      ASSERT_LT(first + 3, rows.size()) << "the program's first row";
      const std::size_t last =
          first + (std::string(c.last) == " 5 five" ? 4 : 1);
      EXPECT_EQ(rows[last], c.last);
      EXPECT_EQ(rows[last + 1], "$ echo NEXT-$((2+3))");
      EXPECT_EQ(rows[last + 2], "NEXT-5");
      EXPECT_EQ(rows[last + 3], "$");
      for (const std::string& row : rows) {
        EXPECT_EQ(row.find_first_of(";^"), std::string::npos) << row;
      }
    }
  }
}

// Ctrl-C before the late answer has come: the program still ends at once
// for the user, but takes the answer out of the input first, and the command
// typed after it runs as typed.
TEST_F(TerminalKeys, ALateAnswerAfterCtrlCNeverReachesTheShell) {
  const std::string link = "python3 " + quoted(std::string(SOURCE_DIR) +
                                               "/tests/support/slow_link.py");
  Pane pane(dir_.path(), "C.UTF-8", link + " 400");
  ASSERT_TRUE(pane.started());
  pane.type_line("clear; " + e2e::program("daydir") + " ?");
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  pane.press("C-c");
  pane.type_line("echo NEXT-$((2+3))");
  ASSERT_TRUE(wait_for_whole_row(pane, "NEXT-5"));
  // Past the time the answer comes (the question and its answer each 400 ms
  // on the way), nothing has come after the prompt.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  const auto rows = pane.rows();
  for (const std::string& row : rows) {
    EXPECT_EQ(row.find_first_of(";^"), std::string::npos) << row;
    EXPECT_EQ(row.find("1R"), std::string::npos) << row;
  }
  const auto next = std::find(rows.begin(), rows.end(), "NEXT-5");
  ASSERT_NE(next, rows.end());
  ASSERT_NE(next + 1, rows.end());
  EXPECT_EQ(*(next + 1), "$");
}

// The kernel's switch for handing bytes back to a terminal's input
// (TIOCSTI) for users other than the superuser, turned off while this
// lives and on again afterwards. The switch is the machine's: it is off
// only as long as a test needs it, and a watchdog of its own session turns
// it on again after a few seconds should this process die first. Nothing
// is changed when it is already off, or when the kernel has no such switch
// (it then always lets a program hand bytes back to its own terminal).
class KeysCannotGoBack {
 public:
  KeysCannotGoBack() {
    if (e2e::read_file(kSwitch) != "1\n" || !write_switch('0')) {
      return;
    }
    watchdog_ = ::fork();
    if (watchdog_ == 0) {
      ::setsid();
      timespec wait{kWatchdogSeconds, 0};
      while (::nanosleep(&wait, &wait) != 0) {
      }
      write_switch('1');
      ::_exit(0);
    }
  }
  KeysCannotGoBack(const KeysCannotGoBack&) = delete;
  KeysCannotGoBack& operator=(const KeysCannotGoBack&) = delete;
  ~KeysCannotGoBack() {
    if (watchdog_ == 0) {
      return;
    }
    write_switch('1');
    if (watchdog_ > 0) {
      ::kill(watchdog_, SIGKILL);
      ::waitpid(watchdog_, nullptr, 0);
    }
  }

 private:
  static constexpr const char* kSwitch = "/proc/sys/dev/tty/legacy_tiocsti";
  static constexpr time_t kWatchdogSeconds = 8;
  static bool write_switch(char value) {
    const int fd = ::open(kSwitch, O_WRONLY);
    const bool done = fd >= 0 && ::write(fd, &value, 1) == 1;
    if (fd >= 0) {
      ::close(fd);
    }
    return done;
  }
  pid_t watchdog_ = 0;  // 0: the switch was left alone
};

// Where the system forbids handing keys back to the terminal's input (the
// switch off, a user other than the superuser), a command typed over a slow
// link while the program starts reaches the shell all the same: the
// program then does not ask where the cursor is, so it reads none of the
// keys, and places its rows at the bottom as on a terminal that does not
// answer.
TEST_F(TerminalKeys, TypeAheadReachesTheShellWhereKeysCannotGoBack) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to turn the kernel's switch off and to run "
                    "the shell as another user";
  }
  const e2e::Scratch dir;  // open to the user, as are the programs in it
  fs::permissions(dir.path(), fs::perms::all);
  const fs::path rowpick = dir.path() / "rowpick";
  fs::copy_file(e2e::program("rowpick"), rowpick);
  fs::permissions(rowpick, fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
  dir.write("g.txt", e2e::read_file(at("g.txt")));
  fs::permissions(dir.path() / "g.txt", fs::perms::all);
  const std::string link =
      "setpriv --reuid=65534 --regid=65534 "
      "--clear-groups python3 " +
      quoted(std::string(SOURCE_DIR) + "/tests/support/slow_link.py") + " 400";
  Pane pane(dir.path(), "C.UTF-8", link);
  ASSERT_TRUE(pane.started());
  {
    KeysCannotGoBack off;
    pane.type_line("clear; ./rowpick g.txt 3");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    pane.type_line("touch AHEAD");
    // On again once the run has ended: the shell's prompt follows it.
    EXPECT_TRUE(pane.wait_for_rows(" 5 five", "$ touch AHEAD"));
  }
  ASSERT_TRUE(wait_for_file(dir.path() / "AHEAD"));
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "AHEAD").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534U) << "made by the user's shell";
}

// True while the process runs: it is there and has not ended.
bool running(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto state = line.rfind(") ");
  return state != std::string::npos && line[state + 2] != 'Z';
}

// A terminal that hangs up while a key is awaited, the hang-up signal
// ignored (as under nohup): no key will come, so the program ends as at the
// end of redirected input instead of waiting for ever.
TEST_F(TerminalKeys, AHungUpTerminalEndsTheKeyWait) {
  std::string pid;
  {
    Pane pane(dir_.path());
    ASSERT_TRUE(pane.started());
    pane.type_line("trap '' HUP; echo $$ > pid; exec " +
                   e2e::program("daydir") + " ?");
    ASSERT_TRUE(pane.wait_for("--More--"));
    pid = file_text(at("pid"));
    pid.erase(pid.find_last_not_of('\n') + 1);
    ASSERT_TRUE(running(pid));
  }  // the terminal goes with its server
  for (int i = 0; i < 100 && running(pid); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(running(pid));
}

}  // namespace
