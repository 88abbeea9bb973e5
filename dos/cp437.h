// Code page 437: the glyph of every screen code as UTF-8, with a readable
// one-character ASCII stand-in for terminals whose locale is not UTF-8, and
// the way back from a typed Unicode character to its code.
#ifndef DOS_CP437_H_
#define DOS_CP437_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace dos::cp437 {

// The glyph of a screen code in UTF-8. Codes 32 to 126 are themselves; the
// control codes 1 to 31 and 127 have their picture glyphs; code 0 and 255
// show as a blank.
std::string_view utf8_glyph(std::uint8_t code);

// The Unicode character of a screen code's glyph (0 is a blank).
char16_t code_point(std::uint8_t code);

// A printable ASCII character that stands for the glyph of a code: the
// letter without its accent, '+', '-', '|' for box drawing, '#' for blocks.
char ascii_glyph(std::uint8_t code);

// The code 128 to 255 (or 1 to 31, 127) whose glyph is this character;
// ASCII characters are their own code. Nothing when code page 437 has none.
std::optional<std::uint8_t> code_of(char32_t character);

// True when the character type of the locale is UTF-8. The arguments are
// the values of LC_ALL, LC_CTYPE and LANG (null when unset); the first one
// set and not empty decides.
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace dos::cp437

#endif  // DOS_CP437_H_
