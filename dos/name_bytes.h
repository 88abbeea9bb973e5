// The bytes of DOS names: the two separators of path components, the
// upper-casing that DOS applies (the letters a to z alone), and the bytes
// that no name may hold.
#ifndef DOS_NAME_BYTES_H_
#define DOS_NAME_BYTES_H_

#include <string>
#include <string_view>

namespace dos {

// "\" and "/" both end a path component; a name keeps the one typed.
inline constexpr std::string_view kSeparators = "\\/";

constexpr bool is_separator(char c) { return c == '\\' || c == '/'; }

// a to z become A to Z; every other byte stays, the letters of code page
// 437 above 127 too.
constexpr char upper_byte(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper_ascii(std::string_view s);

// True for a byte that no DOS name holds: a control byte, a double quote, or
// one of + , : ; < = > [ ] | (a colon is taken only after a drive letter;
// the separators and the wildcards "*" and "?" have meanings of their own).
bool refused_name_byte(char c);

}  // namespace dos

#endif  // DOS_NAME_BYTES_H_
