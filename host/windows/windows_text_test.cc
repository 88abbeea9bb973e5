// The command tail cut out of the raw command line, and names crossing
// between DOS bytes and UTF-16 in code page 437.
#include "host/windows/windows_text.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

TEST(WindowsText, TailIsWhatFollowsTheProgramsNameLessOneBlank) {
  struct Case {
    const wchar_t* line;
    const wchar_t* tail;
  };
  const Case cases[] = {
      {L"rowpick.exe config.sys 2", L"config.sys 2"},
      {L"rowpick", L""},
      {L"rowpick ", L""},
      // Only the first blank goes; the rest is the tail as typed.
      {L"rowpick   config.sys 2  ", L"  config.sys 2  "},
      // A tab ends the name and stays in the tail.
      {L"rowpick\tconfig.sys", L"\tconfig.sys"},
      // Quotes in the name keep its blanks; quotes in the tail stay.
      {L"\"C:\\My Tools\\txtswap.exe\" a.bat \"x y\" z", L"a.bat \"x y\" z"},
      {L"C:\\My\" \"Tools\\daydir.exe yymmdd", L"yymmdd"},
      {L"\"txtswap.exe\"a.bat b", L"b"},
      {L"\"C:\\unclosed name", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line);
    EXPECT_EQ(tail_of_command_line(c.line), c.tail);
  }
}

TEST(WindowsText, NamesReachCmdAsOneName) {
  struct Case {
    const char* name = nullptr;
    std::optional<std::string> written;
  };
  const Case cases[] = {
      {"LOGIN.BAT", "LOGIN.BAT"},
      {"C:\\WORK\\*.BAT", "C:\\WORK\\*.BAT"},
      {"A&B.BAT", "\"A&B.BAT\""},
      {"A^B.BAT", "\"A^B.BAT\""},
      {"(A).BAT", "\"(A).BAT\""},
      {"HI!.BAT", "\"HI!.BAT\""},
      {"100%.BAT", std::nullopt},
      {"%PATH%", std::nullopt},
      {"SUB/F.TXT", "SUB\\F.TXT"},
      {"C:/F.TXT", "C:\\F.TXT"},
      {"/A(1)/B.BAT", "\"\\A(1)\\B.BAT\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cmd_name(c.name), c.written);
  }
}

TEST(WindowsText, NamesCrossCodePage437BothWays) {
  constexpr unsigned kCp437 = 437;
  const std::string dos = "R\x82SUM\x90.TXT";  // é and É in code page 437
  const std::wstring wide = wide_of(dos, kCp437);
  EXPECT_EQ(wide, L"R\u00E9SUM\u00C9.TXT");
  EXPECT_EQ(bytes_of(wide, kCp437), dos);
  // A character code page 437 has no byte for becomes '?'.
  EXPECT_EQ(bytes_of(L"A\u20ACB", kCp437), "A?B");
  EXPECT_EQ(wide_of("", kCp437), L"");
}

}  // namespace
}  // namespace host
