// The 8.3 names host entries are seen under, and DOS wildcard matching.
#include "dos/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace dos {
namespace {

TEST(DosNameOf, DerivesTheEightThreeName) {
  const struct {
    const char* host;
    const char* dos;
  } cases[] = {
      {"config.sys", "CONFIG.SYS"},
      {"report.text", "REPORT.TEX"},
      {"abcdefghij", "ABCDEFGH.IJ"},
      {"abcdefgh.ij", "ABCDEFGH.IJ"},
      {"readme ", "README"},
      {"Mixed.Bat", "MIXED.BAT"},
      {"abc.", "ABC"},
      {"x y.t t", "X Y.T T"},
      {"build-linuxhost", "BUILD-LI.NUX"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos_name_of(c.host), std::optional<std::string>(c.dos)) << c.host;
  }
}

TEST(DosNameOf, NamesTheRulesRefuseAreInvisible) {
  for (const char* name :
       {".profile", "archive.tar.gz", "abcdefghi.txt", "a+b", "semi;colon",
        "star*", "tab\tname", " ", " .txt", "[x]", "a|b", "q\"uote", ""}) {
    EXPECT_EQ(dos_name_of(name), std::nullopt) << name;
  }
}

TEST(IsNullDevice, AnyExtensionAndTrailingBlanks) {
  EXPECT_TRUE(is_null_device("NUL"));
  EXPECT_TRUE(is_null_device("nul.txt"));
  EXPECT_TRUE(is_null_device("NUL "));
  EXPECT_FALSE(is_null_device("NULL"));
  EXPECT_FALSE(is_null_device("ANUL"));
}

TEST(WildcardMatch, DosFieldSemantics) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "A.TXT", true},
      {"*", "README", true},
      {"*", "A.TXT", false},
      {"*.TXT", "A.TXT", true},
      {"*.TXT", "A.TX", false},
      {"A*.TXT", "ABC.TXT", true},
      {"A*B.TXT", "AXYZ.TXT", true},
      {"?.TXT", "A.TXT", true},
      {"?.TXT", "AB.TXT", false},
      {"AB?.T?", "AB.T", true},
      {"AB?.T?", "ABC.TX", true},
      {"A.*", "A", true},
      {"A.*", "AB.C", false},
      {"REPORT.TEX", "REPORT.TEX", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match)
        << c.pattern << " vs " << c.name;
  }
}

TEST(ChooseEntry, ExactNamesWinThenTheSmallestInAnyOrder) {
  const struct {
    std::vector<std::string> names;
    const char* component;
    std::optional<std::string> chosen;
  } cases[] = {
      {{"abcdefghij", "abcdefgh.ij"}, "ABCDEFGH.IJ", "abcdefgh.ij"},
      {{"report.text", "Report.Text"}, "REPORT.TEX", "Report.Text"},
      {{"readme.txt", "README.TXT", "ReadMe.txt"}, "readme.txt", "README.TXT"},
      {{"report.text"}, "REPORT.TEX ", "report.text"},
      // Blanks at the end of base or extension do not count: README and
      // README with a blank after it choose the same entry.
      {{"README.", "readme"}, "README ", "readme"},
      {{"README.", "readme"}, "README", "readme"},
      {{"a.txt"}, "A .TXT ", "a.txt"},
      {{"x.tar.gz", ".profile"}, "X.TAR", std::nullopt},
      {{}, "A.TXT", std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names = c.names;
    EXPECT_EQ(choose_entry(names, c.component), c.chosen) << c.component;
    std::reverse(names.begin(), names.end());
    EXPECT_EQ(choose_entry(names, c.component), c.chosen) << c.component;
  }
}

// Names as a user types them, each component made its 8.3 form; wildcards
// only in the last component of a pattern.
TEST(DosNameAsTyped, EachComponentItsEightThreeForm) {
  const struct {
    const char* typed = nullptr;
    bool pattern = false;
    std::optional<std::string> dos;
  } cases[] = {
      {"report.text", false, "REPORT.TEX"},
      {"sub/longfilename", false, "SUB\\LONGFILE.NAM"},
      {"c:..\\a.txt", false, "C:..\\A.TXT"},
      {"\\", false, "\\"},
      {".", false, "."},
      {"C:", false, "C:"},
      {"sub\\", false, "SUB\\"},
      {"*.bat", true, "*.BAT"},
      {"*.bat", false, std::nullopt},
      {"dir?\\a.txt", true, std::nullopt},
      {"a.b.c", false, std::nullopt},
      {"verylongname.text", false, std::nullopt},
      {"long.dir.name\\a.txt", false, std::nullopt},
      {".hidden", false, std::nullopt},
      {"x+y", false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos_name_as_typed(c.typed, c.pattern), c.dos) << c.typed;
  }
}

}  // namespace
}  // namespace dos
