// The code page 437 glyph table: known glyphs, one glyph per code that maps
// back to its code, printable ASCII stand-ins, and the locale test.
#include "dos/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace dos::cp437 {
namespace {

// The one code point of a UTF-8 glyph; 0 when it is not exactly one.
char32_t code_point(std::string_view utf8) {
  if (utf8.empty()) {
    return 0;
  }
  const auto lead = static_cast<unsigned char>(utf8[0]);
  std::size_t length = 1;
  char32_t cp = lead;
  if (lead >= 0xE0) {
    length = 3;
    cp = lead & 0x0FU;
  } else if (lead >= 0xC0) {
    length = 2;
    cp = lead & 0x1FU;
  } else if (lead >= 0x80) {
    return 0;
  }
  if (utf8.size() != length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    cp = (cp << 6U) | (static_cast<unsigned char>(utf8[i]) & 0x3FU);
  }
  return cp;
}

TEST(Cp437Test, KnownGlyphs) {
  struct Case {
    int code;
    const char* utf8;
    char ascii;
  };
  const Case cases[] = {
      {0, " ", ' '},        {1, "\u263A", 'o'},   {3, "\u2665", '*'},
      {7, "\u2022", '*'},   {13, "\u266A", 'd'},  {24, "\u2191", '^'},
      {27, "\u2190", '<'},  {31, "\u25BC", 'v'},  {'A', "A", 'A'},
      {'~', "~", '~'},      {127, "\u2302", '^'}, {128, "\u00C7", 'C'},
      {130, "\u00E9", 'e'}, {158, "\u20A7", 'P'}, {176, "\u2591", '#'},
      {179, "\u2502", '|'}, {196, "\u2500", '-'}, {201, "\u2554", '+'},
      {205, "\u2550", '='}, {219, "\u2588", '#'}, {224, "\u03B1", 'a'},
      {225, "\u00DF", 'B'}, {236, "\u221E", '8'}, {254, "\u25A0", '#'},
      {255, "\u00A0", ' '},
  };
  for (const Case& c : cases) {
    const auto code = static_cast<std::uint8_t>(c.code);
    EXPECT_EQ(utf8_glyph(code), c.utf8) << c.code;
    EXPECT_EQ(ascii_glyph(code), c.ascii) << c.code;
  }
}

TEST(Cp437Test, EveryCodeHasOneGlyphThatLeadsBackToIt) {
  for (int c = 1; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    const char32_t cp = code_point(utf8_glyph(code));
    ASSERT_NE(cp, 0U) << c;
    if (c != ' ') {
      EXPECT_GE(cp, 0x20U) << c;  // never a control character on the wire
    }
    EXPECT_EQ(code_of(cp), code) << c;
    const char a = ascii_glyph(code);
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << c;
  }
  EXPECT_EQ(code_of(U'\u20AC'), std::nullopt);  // no euro sign
}

TEST(Cp437Test, LocaleIsUtf8WhenTheFirstSettingSaysSo) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "de_DE.utf8", true},
      {"", "C.UTF-8", "C", true},
      {"C", nullptr, "en_US.UTF-8", false},  // LC_ALL wins
      {nullptr, "POSIX", "en_US.UTF-8", false},
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(locale_is_utf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace dos::cp437
