// The Linux build and the Windows build (under Wine) given the same runs:
// a table of command tails, files and redirected keys per program, each run
// once by each build in the same folder, laid out afresh for each; both
// must print the same bytes and leave the same files. DAYDIR's runs go
// under a frozen clock (libfaketime, which reaches into Wine's processes).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"
#include "tests/wine/compare_folder.h"

namespace {

using wine_tests::filled;
using wine_tests::Folder;

struct Case {
  std::string tail;  // as typed; "@DIR@" and "@NAME@" filled in
  std::map<std::string, std::string> files;
  std::optional<std::string> keys;  // redirected standard input
  std::string when;                 // the frozen clock, for DAYDIR
};

// The report for an untrapped error names an address in the program's code,
// which differs from build to build.
std::string without_addresses(const std::string& out) {
  static const std::regex kAddress("at address [0-9A-F]{4}:[0-9A-F]{4}");
  return std::regex_replace(out, kAddress, "at address ####:####");
}

struct Outcome {
  std::string out;
  std::map<std::string, std::string> files;
};

Outcome run_once(const Folder& folder, const std::string& exe, const Case& c) {
  folder.lay_out(c.files);
  e2e::RunOptions options;
  options.cwd = folder.path();
  options.input = c.keys;
  options.env["COMSPEC"] = std::nullopt;
  if (!c.when.empty()) {
    // The clock frozen as the other tests freeze it, with the clock's
    // state shared by all of the run's Wine processes.
    options.prefix = e2e::frozen_clock(c.when);
  }
  const std::string tail = filled(c.tail, folder);
  std::vector<std::string> args;
  if (!tail.empty()) {
    args.push_back(tail);
  }
  const e2e::Run r = e2e::run(exe, args, options);
  EXPECT_EQ(r.status, 0) << exe << " " << tail;
  // Nothing on standard error either: also not the interpreter's messages.
  EXPECT_EQ(r.err, "") << exe << " " << tail;
  return {without_addresses(r.out), folder.contents()};
}

void expect_same(const std::string& name, const std::vector<Case>& cases) {
  ASSERT_TRUE(e2e::on_wine()) << "E2E_WINE must name the Windows build's bin";
  const Folder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(name + " " + c.tail + (c.when.empty() ? "" : " at " + c.when));
    const Outcome on_linux = run_once(folder, e2e::linux_program(name), c);
    const Outcome on_windows = run_once(folder, e2e::wine_runner(name), c);
    EXPECT_EQ(on_windows.out, on_linux.out);
    EXPECT_EQ(on_windows.files, on_linux.files);
  }
}

const std::string kFive = "A\r\nB\r\nC\r\nD\r\nE\r\n";

std::string numbered_lines(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    out += "L";
    out += std::to_string(i);
    out += "\r\n";
  }
  return out;
}

TEST(SameOnBoth, Rowpick) {
  const std::map<std::string, std::string> config{{"CONFIG.SYS", kFive}};
  std::vector<Case> cases;
  // Line numbers and their forms.
  for (const char* tail : {"CONFIG.SYS 1",          "CONFIG.SYS 2",
                           "CONFIG.SYS 3",          "CONFIG.SYS 5",
                           "CONFIG.SYS 6",          "CONFIG.SYS 0",
                           "CONFIG.SYS -1",         "CONFIG.SYS -2",
                           "CONFIG.SYS ",           "CONFIG.SYS X",
                           "CONFIG.SYS 2 3",        "CONFIG.SYS &H4",
                           "CONFIG.SYS &h4",        "CONFIG.SYS &O3",
                           "CONFIG.SYS 2.5",        "CONFIG.SYS 3.5",
                           "CONFIG.SYS .5",         "CONFIG.SYS +3",
                           "CONFIG.SYS 1E0",        "CONFIG.SYS 3D0",
                           "CONFIG.SYS 2147483647", "CONFIG.SYS -2147483648",
                           "CONFIG.SYS 2147483648", "CONFIG.SYS 99999999999",
                           "CONFIG.SYS 1.5%",       "CONFIG.SYS   2",
                           "   CONFIG.SYS 2",       "config.sys 2",
                           "CoNfIg.SyS 4"}) {
    cases.push_back({tail, config, {}, {}});
  }
  // Help, the missing file, names that are refused.
  for (const char* tail :
       {"", "?", "/?", "CONFIG.SYS", "CONFIG.SYS ?", "CON?IG.SYS 2",
        "NOFILE.TXT 2?", "NOFILE.TXT 2", "nofile.txt   2", "nofile.txt ",
        "*.TXT 2", "A..B 2", "99999999999", "SUB 1", "Q:CONFIG.SYS 2",
        "CONFIG.SYS. 2", "NUL 2"}) {
    cases.push_back({tail, {{"CONFIG.SYS", kFive}, {"SUB/", ""}}, {}, {}});
  }
  cases.push_back({"?", config, "x", {}});
  // Paths.
  const std::map<std::string, std::string> nested{{"SUB/F.TXT", kFive},
                                                  {"CONFIG.SYS", "1\r\n"}};
  for (const char* tail :
       {"SUB\\F.TXT 2", "sub\\f.txt 3", ".\\CONFIG.SYS 1",
        "SUB\\..\\CONFIG.SYS 1", "C:CONFIG.SYS 1", "@DIR@\\SUB\\F.TXT 4",
        "\\TMP\\@NAME@\\CONFIG.SYS 1", "C:\\TMP\\@NAME@\\SUB\\F.TXT 1",
        "NODIR\\F.TXT 2", "SUB/F.TXT 2"}) {
    cases.push_back({tail, nested, {}, {}});
  }
  // Line ends, Ctrl-Z, long lines, bytes of every kind.
  for (const std::string& file :
       {std::string("A\rB\rC\r"), std::string("A\nB\nC\n"),
        std::string("A\n\rB\n\rC"), std::string("A\r\nB\x1a\r\nC\r\n"),
        std::string("\x1a"), std::string(""), std::string("A\r\nB"),
        std::string("A\0B\r\nC\r\n", 8),
        std::string("\x82\xe9\xff\r\n\x01\r\n"),
        std::string(77, 'x') + "\r\n" + std::string(78, 'y') + "\r\n" +
            std::string(200, 'z'),
        "A\r\n" + std::string(40000, 'x') + "\r\nC\r\n", numbered_lines(30)}) {
    cases.push_back({"CONFIG.SYS 2", {{"CONFIG.SYS", file}}, {}, {}});
  }
  cases.push_back(
      {"CONFIG.SYS 2 3", {{"CONFIG.SYS", numbered_lines(30)}}, {}, {}});
  expect_same("rowpick", cases);
}

const std::string kLogin =
    "NET USE F: \\\\myserver\\apps\r\n"
    "REM \\\\MyServer\\ here\r\n"
    "\r\n"
    "echo done\r\n";

TEST(SameOnBoth, Txtswap) {
  std::vector<Case> cases;
  const std::map<std::string, std::string> login{{"LOGIN.BAT", kLogin}};
  // Rewrites.
  for (const char* tail :
       {"LOGIN.BAT \\\\myserver\\ \\\\newserver\\", "login.bat net use",
        "LOGIN.BAT e E", "LOGIN.BAT echo", "LOGIN.BAT echo  two  blanks ",
        "LOGIN.BAT x y", "LOGIN.BAT REM", "LOGIN.BAT /REMBLANK",
        "login.bat /remblank", "LOGIN.BAT x y/RemBlankz", "LOGIN.BAT done",
        "LOGIN.BAT done \xe4\xff", "LOGIN.BAT  x", "LOGIN.BAT a",
        "   LOGIN.BAT F: G:"}) {
    cases.push_back({tail, login, {}, {}});
  }
  // Bytes of the file: line ends, Ctrl-Z, NUL, high bytes, a long line.
  for (const std::string& file :
       {std::string("abc ABC aBc\r\n"), std::string("AAA\r\n"),
        std::string("a\rb\r\n\r\nc"),
        std::string("a\r\n\x1a"
                    "after\r\n"),
        std::string("a\nb\nc\n"), std::string(""), std::string("\x1a"),
        std::string("a\0b\r\n", 5),
        std::string("\xe4"
                    "b \xc4"
                    "b\r\n"),
        std::string(32000, 'a') + "\r\n", std::string(40000, 'b') + "\r\n",
        std::string("\r\n\r\n\r\n"), std::string("a\n\rb\n\r")}) {
    cases.push_back({"T.TXT a zz", {{"T.TXT", file}}, {}, {}});
    cases.push_back({"T.TXT /REMBLANK", {{"T.TXT", file}}, {}, {}});
  }
  // Help with keys on redirected input.
  const std::map<std::string, std::string> t{{"t.txt", "a\r\n"}};
  for (const auto& [tail, keys] :
       std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"", "x"},
           {"", std::nullopt},
           {"?", "\r"},
           {"/HELP", "xy"},
           {"-help", ""},
           {"t.txt ?", "x"},
           {"t.txt /help", std::nullopt},
           {"missing.txt ?", "x"},
           {"t.txt a b ?", "q"}}) {
    cases.push_back({tail, t, keys, {}});
  }
  // Failures and what stays behind.
  for (const std::string& tail :
       {std::string("t.txt a"), std::string(101, 'L') + " a b",
        std::string("missing.txt a b"), std::string("a.b.c a b"),
        std::string("q:t.txt a b"), std::string("t.txt>made a b"),
        std::string("t.txt|made a b"), std::string("\"t.txt\" a b"),
        std::string("t.txt<made a b"), std::string("a\tb x y"),
        std::string("t.txt  x"), std::string("SUB a b"),
        std::string("NUL a b")}) {
    cases.push_back({tail, {{"t.txt", "a\r\n"}, {"SUB/", ""}}, {}, {}});
  }
  cases.push_back({"~txtswap.tmp a b",
                   {{"t.txt", "a\r\n"}, {"~txtswap.tmp", "a\r\n"}},
                   {},
                   {}});
  // A stale copy from an earlier run: replaced without a question.
  cases.push_back(
      {"t.txt a b", {{"t.txt", "a\r\n"}, {"~txtswap.tmp", "old"}}, {}, {}});
  cases.push_back({"missing.txt a b", {{"~txtswap.tmp", "old\r\n"}}, {}, {}});
  // Names the interpreter reads as syntax reach the copy as one name. (Not
  // "&" and "^": Wine's cmd.exe cannot copy a quoted name that holds them,
  // where Windows' can.)
  for (const char* name : {"(AB).TXT", "A!B.TXT", "A)B.TXT"}) {
    cases.push_back({std::string(name) + " a b", {{name, "a\r\n"}}, {}, {}});
  }
  // Paths.
  const std::map<std::string, std::string> nested{{"SUB/T.TXT", "one\r\n"},
                                                  {"T.TXT", "two\r\n"}};
  for (const char* tail :
       {"SUB\\T.TXT one 1", "sub\\t.txt one 1", ".\\T.TXT two 2",
        "SUB\\..\\T.TXT two 2", "@DIR@\\SUB\\T.TXT one 1",
        "\\TMP\\@NAME@\\T.TXT two 2", "C:T.TXT two 2", "NODIR\\T.TXT a b"}) {
    cases.push_back({tail, nested, {}, {}});
  }
  expect_same("txtswap", cases);
}

const std::string kMarch22 = "1999-03-22 14:05:09";

TEST(SameOnBoth, Daydir) {
  std::vector<Case> cases;
  // Formats on several dates.
  for (const char* when : {"1999-03-22 14:05:09", "2002-03-05 09:30:00",
                           "2000-02-29 23:59:59", "2024-12-31 00:00:00"}) {
    for (const char* tail :
         {"", "DDMONYY", "ddmonyy", "YYYYMMDD", "MMDDYYYY", "YYMMDD", "MDYY",
          "DMYY", "YYYYMON", "DDMONYYYY", "D", "DD-MM-YY", "MON"}) {
      cases.push_back({tail, {}, {}, when});
    }
  }
  // Options: change into, remove, numbered names, the log.
  for (const char* tail :
       {"/C", "ddmonyy /c", "DDMONYY C", "DDMONYY /R", "DDMONYY R",
        "DDMONYY /F", "DDMONYY F L", "DDMONYY L", "DDMONYY /R L",
        "DDMONYY /F /C L", "YY MM DD", "DDMONYY Q", "XYZ"}) {
    cases.push_back({tail, {}, {}, kMarch22});
    cases.push_back({tail, {{"22MAR99/", ""}}, {}, kMarch22});
  }
  cases.push_back(
      {"DDMONYY F L",
       {{"22MAR99/", ""}, {"22MAR99.001/", ""}, {"22MAR99.002", ""}},
       {},
       kMarch22});
  cases.push_back(
      {"DDMONYY L", {{"DAYDIR.LOG", "old record\r\n\x1a"}}, {}, kMarch22});
  cases.push_back({"DDMONYY L", {{"DAYDIR.LOG/", ""}}, {}, kMarch22});
  cases.push_back({"DDMONYY", {{"22MAR99", "a file"}}, {}, kMarch22});
  cases.push_back({"DDMONYY R L", {{"22MAR99/X.TXT", "x"}}, {}, kMarch22});
  // Help with keys on redirected input.
  for (const auto& [tail, keys] :
       std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"?", std::nullopt},
           {"?", "x"},
           {"DDMONYY /? L", "x"},
           {"/?", "\r"},
           {"? R", ""}}) {
    cases.push_back({tail, {}, keys, kMarch22});
  }
  expect_same("daydir", cases);
}

}  // namespace
