// The file-name check: completion with drive and current directory, the
// 8.3 fields, "." and "..", refused bytes, the wildcard flag and the bound
// of 129 bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/files.h"
#include "common/test_support.h"
#include "dos/dos_names.h"

namespace common {
namespace {

class FileNames : public RuntimeTest {};

struct NameCase {
  const char* typed = nullptr;
  const char* full = nullptr;  // nullptr: refused
  int error = 0;
  bool wildcard = false;
};

TEST_F(FileNames, CompletesAndChecksNames) {
  const NameCase cases[] = {
      {"login.bat", "C:\\WORK\\LOGIN.BAT"},
      {".\\LOGIN.BAT", "C:\\WORK\\LOGIN.BAT"},
      {"c:Login.Bat", "C:\\WORK\\LOGIN.BAT"},
      {"c:\\x\\y.txt", "C:\\X\\Y.TXT"},
      {"D:\\X", "D:\\X"},  // no current directory needed
      {"", "C:\\WORK\\"},
      {".", "C:\\WORK\\"},
      {"SUB\\..", "C:\\WORK\\"},
      {"..\\A", "C:\\A"},
      {"A\\.\\B", "C:\\WORK\\A\\B"},
      {"A\\..\\..\\B", "C:\\B"},
      {"A/B", "C:\\WORK\\A/B"},  // separators are stored as typed
      {"\\", "C:\\"},
      {"ABCDEFGHIJ", "C:\\WORK\\ABCDEFGH.IJ"},
      {"REPORT.TEXT", "C:\\WORK\\REPORT.TEX"},
      {"CONFIG.SYS ", "C:\\WORK\\CONFIG.SYS"},
      {"README ", "C:\\WORK\\README "},
      {"A B", "C:\\WORK\\A B"},
      {"\xE4.txt", "C:\\WORK\\\xE4.TXT"},
      {"*.TMP", "C:\\WORK\\*.TMP", 0, true},
      {"A?.B", "C:\\WORK\\A?.B", 0, true},
      {"*\\A", "C:\\WORK\\*\\A", 0, false},
      {"A.TXT*", "C:\\WORK\\A.TXT", 0, false},  // a dropped byte
      {"ABCDEFGHI.TXT", nullptr, 64},
      {"A..B", nullptr, 64},
      {"A.B.C", nullptr, 64},
      {".A", nullptr, 64},
      {"...", nullptr, 64},
      {"..A\\B", nullptr, 64},
      {"..\\..\\B", nullptr, 64},
      {"\\..", nullptr, 64},
      {"C:\\A\\..\\..", nullptr, 64},
      {"AB:C", nullptr, 64},
      {"A:B", nullptr, 68},  // drive A has no current directory
      {"A+B", nullptr, 64},
      {"A,B", nullptr, 64},
      {"A;B", nullptr, 64},
      {"A<B", nullptr, 64},
      {"A=B", nullptr, 64},
      {"A>B", nullptr, 64},
      {"A[B", nullptr, 64},
      {"A]B", nullptr, 64},
      {"A|B", nullptr, 64},
      {"A\"B", nullptr, 64},
      {"A\tB", nullptr, 64},
      {"D:X", nullptr, 68},  // drive D has no current directory
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.typed);
    FullName got;
    const int error = error_of([&] { got = full_file_name(Text(c.typed)); });
    if (c.full == nullptr) {
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_EQ(error, 0);
    EXPECT_EQ(got.name, c.full);
    EXPECT_EQ(got.wildcard, c.wildcard);
  }
}

TEST_F(FileNames, ZeroByteIsRefused) {
  EXPECT_EQ(error_of([] { full_file_name(Text(std::string("A\0B", 3))); }), 64);
}

TEST_F(FileNames, FullNameHoldsAtMost129Bytes) {
  std::string rest;
  for (int i = 0; i < 14; ++i) {
    rest += "\\ABCDEFGH";  // "C:" and 14 components: 128 bytes
  }
  EXPECT_EQ(full_file_name(Text(rest + "\\")).name.size(), 129U);
  EXPECT_EQ(error_of([&] { full_file_name(Text(rest + "\\A")); }), 64);
}

TEST_F(FileNames, DeepCurrentDirectoryDoesNotCountAgainstTheBound) {
  std::string deep = "WORK";
  for (int i = 0; i < 15; ++i) {
    deep += "\\ABCDEFGH";  // 139 bytes of directory
  }
  host_.set_current(deep);
  const FullName full = full_file_name(Text("LOGIN.BAT"));
  EXPECT_EQ(full.name, "C:\\" + deep + "\\LOGIN.BAT");
  // What the name adds is still bounded: 67 bytes of prefix and 62 more.
  std::string adds;
  for (int i = 0; i < 6; ++i) {
    adds += "ABCDEFGH\\";
  }
  adds += "ABCDEFGH";  // 62 bytes
  EXPECT_EQ(error_of([&] { full_file_name(Text(adds)); }), 0);
  EXPECT_EQ(error_of([&] { full_file_name(Text(adds + ".")); }), 64);
}

TEST_F(FileNames, UnreadableCurrentDirectoryIs68) {
  host_.fail(host::Call::kCurrentDir,
             host::Fault::Crit(host::Critical::kNotReady));
  EXPECT_EQ(error_of([] { full_file_name(Text("A.TXT")); }), 68);
  EXPECT_EQ(full_file_name(Text("\\A.TXT")).name, "C:\\A.TXT");
}

// The same name components through the name check and through the 8.3 name
// a host entry of that name is seen under, both cut by one rule. They part
// only where they must: the check keeps every blank it is given and a dot
// at the end, a blank being an ordinary name byte; the lookup does not count
// blanks at the end of base or extension, so a derived name holds none, and
// an entry whose base is blanks alone or that holds a wildcard has no DOS
// name. Rows marked `differs` are where the two answers are not the same.
TEST_F(FileNames, CheckAndDerivedNameCutAlike) {
  const struct {
    const char* typed = nullptr;
    std::optional<std::string> checked;  // the last component, or refused
    std::optional<std::string> derived;
    bool differs = false;
  } cases[] = {
      {"config.sys", "CONFIG.SYS", "CONFIG.SYS"},
      {"report.text", "REPORT.TEX", "REPORT.TEX"},
      {"abcdefghij", "ABCDEFGH.IJ", "ABCDEFGH.IJ"},
      {"abcdefgh.ij", "ABCDEFGH.IJ", "ABCDEFGH.IJ"},
      {"x y.t t", "X Y.T T", "X Y.T T"},
      {"config.sys ", "CONFIG.SYS", "CONFIG.SYS"},
      {"\xE4.txt", "\xE4.TXT", "\xE4.TXT"},
      {"abcdefghi.txt", std::nullopt, std::nullopt},
      {"a.b.c", std::nullopt, std::nullopt},
      {".profile", std::nullopt, std::nullopt},
      {"a+b", std::nullopt, std::nullopt},
      {"a\tb", std::nullopt, std::nullopt},
      {"readme ", "README ", "README", true},
      {"a .txt", "A .TXT", "A.TXT", true},
      {"a.t ", "A.T ", "A.T", true},
      {"abcdefg hij", "ABCDEFG .HIJ", "ABCDEFG.HIJ", true},
      {"abc.", "ABC.", "ABC", true},
      {"a. ", "A. ", "A", true},
      {" ", " ", std::nullopt, true},
      {" .txt", " .TXT", std::nullopt, true},
      {"*.tmp", "*.TMP", std::nullopt, true},
      {"a.txt*", "A.TXT", std::nullopt, true},
  };
  const std::string directory = "C:\\WORK\\";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto full = full_file_name_if_valid(Text(c.typed));
    std::optional<std::string> checked;
    if (full) {
      ASSERT_EQ(full->name.substr(0, directory.size()), directory);
      checked = full->name.substr(directory.size());
    }
    const auto derived = dos::dos_name_of(c.typed);
    EXPECT_EQ(checked, c.checked);
    EXPECT_EQ(derived, c.derived);
    EXPECT_EQ(checked != derived, c.differs);
  }
}

}  // namespace
}  // namespace common
