// The 8.3 cut of a whole component: bytes, case and blanks as given.
#include "dos/eight_three.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dos {
namespace {

TEST(CutEightThree, KeepsBytesAndBlanksCutsTheFields) {
  const struct {
    const char* component = nullptr;
    std::optional<std::string> cut;
  } cases[] = {
      {"Report.Text", "Report.Tex"},
      {"abcdefghij", "abcdefgh.ij"},
      {"abcdefghijklmn", "abcdefgh.ijk"},
      {"abcdefgh.ij", "abcdefgh.ij"},
      {"readme ", "readme "},
      {"abcdefg hij", "abcdefg .hij"},
      {"a. ", "a. "},
      {"abc.", "abc."},
      {"*.t?p", "*.t?p"},
      {"", ""},
      {".profile", std::nullopt},
      {".", std::nullopt},
      {"a.b.c", std::nullopt},
      {"a..b", std::nullopt},
      {"abcdefghi.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cut_eight_three(c.component), c.cut) << c.component;
  }
}

}  // namespace
}  // namespace dos
