// The programs on a real terminal: a tmux pane of 80 by 25 with a plain
// shell, the screen read back with capture-pane (colours included). The help
// page waits in blinking bright white at row 23, glyphs of code page 437
// appear in UTF-8 (or as ASCII in another locale), and the shell works as
// before after the program ends, also after Ctrl-C at the key wait. A
// file's bytes never act on the terminal, whatever TERM says; a resize, a
// short terminal and NO_COLOR are followed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/e2e_support.h"
#include "tests/support/tmux_pane.h"

namespace {

using e2e::have_tmux;
using e2e::Pane;

// The terminal mode saved in "after" as the program ended is the one saved
// in "before" it started, and the shell reads, echoes and runs a command
// line again.
void expect_sane_shell(const Pane& pane) {
  pane.type_line("cmp -s before after && echo SANE-$((6*7))");
  EXPECT_TRUE(pane.wait_for("SANE-42"));
  EXPECT_EQ(pane.show("#{cursor_flag} #{scroll_region_upper} "
                      "#{scroll_region_lower}"),
            "1 0 24");
}

bool holds(const std::vector<int>& v, int x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// Every SGR parameter in a row captured with colours.
std::vector<int> sgr_parameters(const std::string& row) {
  std::vector<int> out;
  for (std::size_t at = row.find("\x1b["); at != std::string::npos;
       at = row.find("\x1b[", at + 1)) {
    std::istringstream in(row.substr(at + 2, row.find('m', at) - at - 2));
    for (std::string p; std::getline(in, p, ';');) {
      out.push_back(p.empty() ? 0 : std::stoi(p));
    }
  }
  return out;
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) {
      GTEST_FAIL() << "tmux is not installed (make check installs it)";
    }
    if (e2e::wrapped()) {
      GTEST_SKIP() << "the shell in the pane starts the programs, without "
                      "the wrapper, and its reports would be drawn on the "
                      "screen under test";
    }
  }
  e2e::Scratch dir_;
};

TEST_F(Terminal, HelpWaitsAtMoreInBlinkingBrightWhiteThenEnds) {
  Pane pane(dir_.path(), "C.UTF-8");
  ASSERT_TRUE(pane.started());
  pane.type_line("stty -g > before; clear; " + e2e::program("daydir") +
                 " ?; stty -g > after");
  ASSERT_TRUE(pane.wait_for("--More--"));
  const auto rows = pane.rows();
  EXPECT_EQ(rows[0].substr(0, 15), "     DAYDIR.EXE");
  EXPECT_EQ(rows[21], "   the directory.");
  EXPECT_EQ(rows[22], "--More--");
  const auto sgr = e2e::sgr_before(pane.rows(true)[22], "--More--");
  EXPECT_TRUE(holds(sgr, 5)) << "blinking";
  EXPECT_TRUE(holds(sgr, 97) || holds(sgr, 1)) << "bright white";
  EXPECT_TRUE(holds(sgr, 40)) << "on black, readable on a light terminal";
  EXPECT_EQ(pane.show("#{cursor_y} #{cursor_x}"), "23 0");

  pane.press("Space");
  ASSERT_TRUE(pane.wait_for("Default Format:  YYYYMMDD"));
  // The shell's prompt follows once the program has ended.
  EXPECT_TRUE(pane.wait_for_row(23, "$"));
  const auto after = pane.rows();
  // The second page started on row 24 and scrolled the first page up; the
  // line of 80 characters took one row.
  EXPECT_EQ(after[23], "$");
  EXPECT_EQ(after[22], "Default Format:  YYYYMMDD");
  EXPECT_EQ(after[8], "--More--");
  EXPECT_EQ(after[10].size(), 80U);
  EXPECT_EQ(after[11],
            "   will allow a maximum of 1000 directories created on "
            "a given day.");
  EXPECT_EQ(pane.rows(true)[22].find("\x1b["), std::string::npos)
      << "light grey is the terminal's own colour";
  expect_sane_shell(pane);
}

// Keys without a character, sequences of keys the PC has not, and a key
// typed in the same burst as others: each is one key that ends the wait,
// and nothing of it reaches the shell afterwards.
TEST_F(Terminal, EveryKeySequenceIsOneKeyAtMore) {
  // tmux key names, or bytes as hexadecimal (-H).
  for (const char* key : {"BTab", "F5", "M-Up", "-H 1b 5b 32 30 30 7e",
                          "-H 1b 5b 3f 31 3b 32 63"}) {
    SCOPED_TRACE(key);
    const e2e::Scratch dir;  // a server of its own, not one going away
    Pane pane(dir.path(), "C.UTF-8");
    ASSERT_TRUE(pane.started());
    pane.type_line("clear; " + e2e::program("daydir") + " ?");
    ASSERT_TRUE(pane.wait_for("--More--"));
    pane.press(key);
    ASSERT_TRUE(pane.wait_for("Default Format:  YYYYMMDD"));
    EXPECT_TRUE(pane.wait_for_row(23, "$")) << pane.rows()[23];
  }
}

// The first and last rows of DAYDIR's second help page.
constexpr const char* kSecondPageFirst =
    "   Adding a /f to the command line will force the creation of the "
    "directory, if";
constexpr const char* kSecondPageLast = "Default Format:  YYYYMMDD";
constexpr std::size_t kSecondPageRows = 14;

// The terminal grows (bringing lines of its history back down, as tmux
// does) or shrinks while the help waits at --More--: the second page is
// drawn as on a fresh terminal of the new size, right below the prompt and
// whole, then the shell's prompt, and nothing stale below it.
TEST_F(Terminal, AResizeAtMorePlacesTheNextPageAnew) {
  for (const int height : {40, 18}) {
    SCOPED_TRACE(height);
    const e2e::Scratch server;  // a server of its own, not one going away
    Pane pane(server.path(), "C.UTF-8");
    ASSERT_TRUE(pane.started());
    pane.type_line("seq 60; " + e2e::program("daydir") + " ?");
    ASSERT_TRUE(pane.wait_for("--More--"));
    pane.resize(height);
    ASSERT_EQ(pane.show("#{pane_height}"), std::to_string(height));
    // The key only once the terminal has its new size (and the program
    // has been told of it).
    const std::string size = "stty size -F " + pane.show("#{pane_tty}");
    for (int i = 0;
         i < 200 && e2e::output_of(size) != std::to_string(height) + " 80\n";
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    pane.press("x");
    ASSERT_TRUE(pane.wait_for_rows(kSecondPageLast, "$"));
    const auto rows = pane.rows();
    const auto more = std::find(rows.begin(), rows.end(), "--More--");
    ASSERT_NE(more, rows.end());
    const auto at = static_cast<std::size_t>(more - rows.begin());
    ASSERT_LT(at + kSecondPageRows + 1, rows.size());
    EXPECT_EQ(rows[at + 1], kSecondPageFirst);
    EXPECT_EQ(rows[at + kSecondPageRows], kSecondPageLast);
    EXPECT_EQ(rows[at + kSecondPageRows + 1], "$");
    for (std::size_t r = at + kSecondPageRows + 2; r < rows.size(); ++r) {
      EXPECT_EQ(rows[r], "") << "row " << r;
    }
  }
}

TEST_F(Terminal, CtrlCAtTheKeyWaitLeavesTheTerminalSane) {
  Pane pane(dir_.path(), "C.UTF-8");
  ASSERT_TRUE(pane.started());
  // The interactive shell would mend the terminal mode itself after a
  // program killed by a signal: a plain sh saves it first.
  pane.type_line(
      "stty -g > before; clear; sh -c 'trap \"stty -g > after\" INT; " +
      e2e::program("daydir") + " ?'");
  ASSERT_TRUE(pane.wait_for("--More--"));
  pane.press("C-c");
  expect_sane_shell(pane);
  for (const std::string& row : pane.rows()) {
    EXPECT_EQ(row.find("Default Format"), std::string::npos);
  }
}

TEST_F(Terminal, GlyphsInUtf8OrAsciiAndTheRequestedLineBright) {
  dir_.write("g.txt", "one\r\ntwo\r\n\xC9\xCD\xBB\x01\xB1\r\nfour\r\nfive\r\n");
  struct Case {
    const char* lang;
    const char* line;
  };
  for (const Case c : {Case{"C.UTF-8", " 3 \u2554\u2550\u2557\u263A\u2592"},
                       Case{"C", " 3 +=+o#"}}) {
    SCOPED_TRACE(c.lang);
    Pane pane(dir_.path(), c.lang);
    ASSERT_TRUE(pane.started());
    pane.type_line("clear; " + e2e::program("rowpick") + " g.txt 3");
    ASSERT_TRUE(pane.wait_for(" 5 five"));
    EXPECT_TRUE(pane.wait_for_row(5, "$")) << "the prompt after the run";
    const auto rows = pane.rows();
    EXPECT_EQ(rows[0], " 1 one");
    EXPECT_EQ(rows[2], c.line);
    const auto sgr = e2e::sgr_before(pane.rows(true)[2], "3");
    EXPECT_TRUE(holds(sgr, 97) || holds(sgr, 1)) << "bright white";
    EXPECT_TRUE(holds(sgr, 40)) << "on black";
  }
}

// The terminal is asked where its cursor is through the terminal drawn on,
// whichever handle that is: with standard input redirected, or the output
// sent to /dev/tty, the window starts at the cursor.
TEST_F(Terminal, TheCursorIsAskedOfTheTerminalDrawnOn) {
  dir_.write("g.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  for (const char* redirection : {"< /dev/null", "> /dev/tty"}) {
    SCOPED_TRACE(redirection);
    Pane pane(dir_.path(), "C.UTF-8");
    ASSERT_TRUE(pane.started());
    pane.type_line("clear; echo ABOVE; " + e2e::program("rowpick") +
                   " g.txt 3 " + redirection);
    ASSERT_TRUE(pane.wait_for(" 5 five"));
    const auto rows = pane.rows();
    EXPECT_EQ(rows[0], "ABOVE");
    EXPECT_EQ(rows[1], " 1 one");
    EXPECT_EQ(rows[5], " 5 five");
  }
}

// Drawn on another terminal than the one keys come from: that terminal is
// asked nothing, so no answer lands in the input of the program reading
// there.
TEST_F(Terminal, AnotherTerminalDrawnOnIsAskedNothing) {
  dir_.write("g.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  const e2e::Scratch other_dir;
  Pane other(other_dir.path(), "C.UTF-8");
  ASSERT_TRUE(other.started());
  other.type_line("clear; cat -v");
  Pane pane(dir_.path(), "C.UTF-8");
  ASSERT_TRUE(pane.started());
  pane.type_line(e2e::program("rowpick") + " g.txt 3 > " +
                 other.show("#{pane_tty}") + "; echo DONE-$((6*7))");
  ASSERT_TRUE(pane.wait_for("DONE-42"));
  ASSERT_TRUE(other.wait_for(" 5 five"));
  other.type_line("END");
  ASSERT_TRUE(other.wait_for("END"));
  for (const std::string& row : other.rows()) {
    EXPECT_EQ(row.find("^["), std::string::npos) << row;
  }
}

// A file that holds the sequences that clear a terminal, put text on its
// clipboard and set its title.
constexpr const char* kEscapeFile =
    "a\x1b[2Jb\r\nc\x1b]52;c;SGVsbG8=\x07"
    "d\r\ne\x1b]0;PWNED\x07"
    "f\r\n";

// Whatever TERM says, in the foreground or the background, the bytes of
// the file reach the terminal as glyphs: the screen is not cleared, the
// title and the paste buffers stay as they were, and the rows show the
// sequences' bytes (ESC as its glyph, or '<' in a locale that is not
// UTF-8).
TEST_F(Terminal, AFilesBytesNeverDriveTheTerminal) {
  dir_.write("EVIL.TXT", kEscapeFile);
  struct Case {
    const char* lang;
    std::string run;    // the command line of the run
    const char* third;  // the row of the file's third line
  };
  const std::string rowpick = e2e::program("rowpick") + " EVIL.TXT 2";
  for (const Case& c : {
           Case{"C.UTF-8", "env -u TERM " + rowpick, " 3 e\u2190]0;PWNEDf"},
           Case{"C.UTF-8", "TERM=dumb " + rowpick, " 3 e\u2190]0;PWNEDf"},
           Case{"C", "TERM=dumb " + rowpick, " 3 e<]0;PWNEDf"},
           Case{"C.UTF-8", "TERM=xterm-256color " + rowpick,
                " 3 e\u2190]0;PWNEDf"},
           Case{"C.UTF-8", rowpick + " & wait", " 3 e\u2190]0;PWNEDf"},
       }) {
    SCOPED_TRACE(c.lang + (" " + c.run));
    const e2e::Scratch server;  // a server of its own, not one going away
    Pane pane(server.path(), c.lang);
    ASSERT_TRUE(pane.started());
    const std::string title = pane.show("#{pane_title}");
    pane.type_line("cd " + e2e::quoted(dir_.path().string()) +
                   "; clear; echo BEFORE-$((6*7)); " + c.run +
                   "; echo AFTER-$((6*7))");
    ASSERT_TRUE(pane.wait_for("AFTER-42"));
    EXPECT_TRUE(pane.wait_for("BEFORE-42")) << "the screen was cleared";
    EXPECT_TRUE(pane.wait_for(c.third));
    EXPECT_EQ(pane.show("#{pane_title}"), title);
    EXPECT_EQ(pane.buffers(), "") << "the clipboard was set";
  }
}

// Through a pipe, or into a file, the stream form stays byte for byte.
TEST(TerminalOfNoKind, TheStreamFormKeepsAFilesBytes) {
  const e2e::Scratch dir;
  dir.write("EVIL.TXT", kEscapeFile);
  e2e::RunOptions options;
  options.cwd = dir.path();
  const e2e::Run r =
      e2e::run(e2e::program("rowpick"), {"EVIL.TXT", "2"}, options);
  EXPECT_EQ(r.out,
            " 0 \r\n 1 a\x1b[2Jb\r\n 2 c\x1b]52;c;SGVsbG8=\x07"
            "d\r\n 3 e\x1b]0;PWNED\x07"
            "f\r\n 4 \r\n");
}

// Once the screen has filled up, the shell's prompt is on the last row: the
// window starts on the row above, its rows ascend on consecutive rows above
// the next prompt, and the next command's output stands alone on its row.
TEST_F(Terminal, AFullScreenStartsAboveTheLastRow) {
  dir_.write("g.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  Pane pane(dir_.path(), "C.UTF-8");
  ASSERT_TRUE(pane.started());
  // The bytes the program writes are kept in raw.log as they pass.
  pane.type_line("seq 40; script -qc " +
                 e2e::quoted(e2e::program("rowpick") + " g.txt 3") +
                 " raw.log");
  ASSERT_TRUE(pane.wait_for(" 5 five"));
  // Typed once the run has ended: keys typed while `script` still runs go
  // to its own terminal and are lost with it.
  ASSERT_TRUE(pane.wait_for_row(23, "$"));
  pane.type_line("echo hi");
  ASSERT_TRUE(pane.wait_for_row(24, "$"));
  const auto rows = pane.rows();
  EXPECT_EQ(rows[16], "40");
  const char* window[] = {" 1 one", " 2 two", " 3 three", " 4 four", " 5 five"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rows[17 + i], window[i]);
  }
  // The highlighted row is bright white on black; the rows made by scrolls
  // (the index, ESC D) are in the terminal's own colours, also the one made
  // right after the highlighted row, not black to their ends.
  EXPECT_TRUE(holds(e2e::sgr_before(pane.rows(true)[19], "3"), 40));
  const std::string raw = dir_.read("raw.log");
  std::size_t scrolls = 0;
  for (std::size_t at = raw.find("\x1b"
                                 "D");
       at != std::string::npos; at = raw.find("\x1b"
                                              "D",
                                              at + 1),
                   ++scrolls) {
    const std::size_t sgr = raw.rfind("\x1b[0", at);
    if (sgr != std::string::npos) {  // else no colour is set yet
      EXPECT_EQ(raw.substr(sgr, raw.find('m', sgr) - sgr), "\x1b[0");
    }
  }
  EXPECT_GE(scrolls, 5U);
  EXPECT_EQ(rows[22], "$ echo hi");
  EXPECT_EQ(rows[23], "hi");
  EXPECT_EQ(rows[24], "$");
}

// A form feed clears the text area as always, but what the shell showed
// before is still in the terminal's history afterwards. On a terminal of
// fewer than 25 rows the text after it is shown too, from the top row on.
TEST_F(Terminal, AFormFeedKeepsEarlierOutputInTheHistory) {
  dir_.write("ff.txt", "one\r\n\f\r\nthree\r\nfour\r\nfive\r\n");
  for (const int height : {25, 20}) {
    SCOPED_TRACE(height);
    const e2e::Scratch server;  // a server of its own, not one going away
    Pane pane(server.path(), "C.UTF-8");
    ASSERT_TRUE(pane.started());
    pane.resize(height);
    pane.type_line("cd " + e2e::quoted(dir_.path().string()) +
                   "; clear; echo EARLIER-$((6*7)); " +
                   e2e::program("rowpick") + " ff.txt 3");
    ASSERT_TRUE(pane.wait_for(" 5 five"));
    ASSERT_TRUE(pane.wait_for_gone("EARLIER-42")) << "cleared on the screen";
    const auto rows = pane.rows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(height));
    EXPECT_EQ(rows[0], "");
    EXPECT_EQ(rows[1], " 3 three");
    EXPECT_EQ(rows[3], " 5 five");
    EXPECT_TRUE(pane.wait_for_row(4, "$"));
    const auto all = pane.history();
    ASSERT_GT(all.size(), rows.size());
    const std::vector<std::string> scrolled(all.begin(), all.end() - height);
    EXPECT_NE(std::find(scrolled.begin(), scrolled.end(), "EARLIER-42"),
              scrolled.end());
    EXPECT_NE(std::find(scrolled.begin(), scrolled.end(), " 1 one"),
              scrolled.end());
  }
}

// With NO_COLOR set, no colour is sent; the requested row stays bold, and
// the help's prompt bold and blinking.
TEST_F(Terminal, NoColorSendsNoColour) {
  dir_.write("g.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  struct Case {
    const char* run;
    const char* wait_for;
    std::size_t row;  // of the highlighted text
    const char* text;
    bool blinking;
  };
  for (const Case c : {Case{"rowpick g.txt 3", " 5 five", 2, "3", false},
                       Case{"daydir ?", "--More--", 22, "--More--", true}}) {
    SCOPED_TRACE(c.run);
    const e2e::Scratch server;  // a server of its own, not one going away
    Pane pane(server.path(), "C.UTF-8");
    ASSERT_TRUE(pane.started());
    pane.type_line("cd " + e2e::quoted(dir_.path().string()) +
                   "; clear; NO_COLOR=1 " + e2e::program("") + c.run);
    ASSERT_TRUE(pane.wait_for(c.wait_for));
    const auto coloured = pane.rows(true);
    const auto sgr = e2e::sgr_before(coloured[c.row], c.text);
    EXPECT_TRUE(holds(sgr, 1)) << "bold";
    EXPECT_EQ(holds(sgr, 5), c.blinking);
    for (const std::string& row : coloured) {
      for (const int p : sgr_parameters(row)) {
        const bool colour = (p >= 30 && p <= 48) || (p >= 90 && p <= 107);
        EXPECT_FALSE(colour && p != 39) << "colour " << p << " in " << row;
      }
    }
  }
}

// With TERM dumb or unset (an editor's shell buffer, a log viewer on a
// pseudo-terminal), the output on the terminal is the stream form: no ESC
// byte, so no colour, no cursor move and no cursor question.
TEST(TerminalOfNoKind, TermDumbOrUnsetGetsTheStreamForm) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "script starts the program, without the wrapper";
  }
  const e2e::Scratch dir;
  dir.write("g.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  for (const std::optional<std::string>& term :
       {std::optional<std::string>("dumb"), std::optional<std::string>()}) {
    SCOPED_TRACE(term.value_or("unset"));
    e2e::RunOptions options;
    options.cwd = dir.path();
    options.env["TERM"] = term;
    const e2e::Run r = e2e::run(
        "script", {"-qec", e2e::program("rowpick") + " g.txt 3", "/dev/null"},
        options);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 3 three"), std::string::npos) << r.out;
  }
}

// A terminal that never answers: one of no size (a pseudo-terminal that no
// terminal draws, as `script` makes for a program whose input is not a
// terminal) is drawn on but asked nothing, so no answer is awaited; one of
// a size is asked, and the run still ends with its rows drawn.
TEST(TerminalOfNoKind, ATerminalOfNoSizeIsNotAskedWhereItsCursorIs) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "the pseudo-terminal starts the program, without the "
                    "wrapper";
  }
  const e2e::Scratch dir;
  dir.write("g.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  struct Case {
    const char* rows;
    const char* columns;
    bool asked;
  };
  for (const Case c : {Case{"0", "0", false}, Case{"25", "80", true}}) {
    SCOPED_TRACE(std::string(c.rows) + "x" + c.columns);
    e2e::RunOptions options;
    options.cwd = dir.path();
    options.env["TERM"] = "xterm";
    const e2e::Run r =
        e2e::run("python3",
                 {std::string(SOURCE_DIR) + "/tests/support/silent_terminal.py",
                  c.rows, c.columns, e2e::program("rowpick"), "g.txt", "3"},
                 options);
    EXPECT_EQ(r.out.find("\x1b[6n") != std::string::npos, c.asked) << r.out;
    EXPECT_NE(r.out.find("\x1b[?25l"), std::string::npos) << "drawn on";
    EXPECT_NE(r.out.find(" 3 three"), std::string::npos) << r.out;
  }
}

// TXTSWAP's ordinary run shows nothing: on a terminal it writes nothing,
// so asks nothing whose answer could reach the shell, before or after the
// interpreter it starts.
TEST(TerminalOfNoKind, ARunThatShowsNothingWritesNothingToTheTerminal) {
  if (e2e::wrapped()) {
    GTEST_SKIP() << "script starts the program, without the wrapper";
  }
  const e2e::Scratch dir;
  dir.write("login.bat", "NET USE F: \\\\OLD\\APPS\r\n");
  e2e::RunOptions options;
  options.cwd = dir.path();
  options.env["TERM"] = "xterm";
  const e2e::Run r = e2e::run(
      "script",
      {"-qec", e2e::program("txtswap") + " login.bat old new", "/dev/null"},
      options);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("login.bat"), "NET USE F: \\\\NEW\\APPS\r\n");
}

}  // namespace
