// Terminal key sequences to PC keys, the cursor-position answer, and SGR
// colours for PC attributes. The key tables are the PC keyboard's codes:
// F1 to F10 59 to 68 (Shift 84, Ctrl 94, Alt 104 on), the cursor keys
// 71 to 83 with their Ctrl and Alt codes, Alt and a letter the letter's
// scan code.
#include "host/linux/terminal_codes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "dos/cp437.h"

namespace host::codes {

namespace {

constexpr char kEscape = '\x1b';
// A sequence longer than this is not a key's: it is taken as one key.
constexpr std::size_t kLongestSequence = 32;

// Modifier bits as xterm counts them: its parameter is 1 plus these.
constexpr unsigned kShift = 1;
constexpr unsigned kAlt = 2;
constexpr unsigned kCtrl = 4;
constexpr unsigned kMeta = 8;

// The scan codes of a key alone and with Shift, Ctrl or Alt; 0 where the PC
// has no code for the combination (the key alone is taken then).
struct PcKey {
  std::uint8_t plain;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

constexpr PcKey kHome{71, 71, 119, 151};
constexpr PcKey kUp{72, 72, 141, 152};
constexpr PcKey kPageUp{73, 73, 132, 153};
constexpr PcKey kLeft{75, 75, 115, 155};
constexpr PcKey kCentre{76, 76, 143, 0};
constexpr PcKey kRight{77, 77, 116, 157};
constexpr PcKey kEnd{79, 79, 117, 159};
constexpr PcKey kDown{80, 80, 145, 160};
constexpr PcKey kPageDown{81, 81, 118, 161};
constexpr PcKey kInsert{82, 82, 146, 162};
constexpr PcKey kDelete{83, 83, 147, 163};
constexpr PcKey kBackTab{15, 15, 148, 165};  // Shift and Tab

// F1 to F12.
PcKey function_key(int n) {
  if (n <= 10) {
    const auto i = static_cast<std::uint8_t>(n - 1);
    return PcKey{
        static_cast<std::uint8_t>(59 + i), static_cast<std::uint8_t>(84 + i),
        static_cast<std::uint8_t>(94 + i), static_cast<std::uint8_t>(104 + i)};
  }
  return n == 11 ? PcKey{133, 135, 137, 139} : PcKey{134, 136, 138, 140};
}

std::string scan_code(std::uint8_t code) {
  return std::string{'\0', static_cast<char>(code)};
}

// The modifier bits of an xterm modifier parameter (1: none).
unsigned modifier_bits(int parameter) {
  return parameter > 1 ? static_cast<unsigned>(parameter - 1) : 0U;
}

std::string pc_key(const PcKey& k, unsigned bits) {
  std::uint8_t code = 0;
  if ((bits & (kAlt | kMeta)) != 0) {
    code = k.alt;
  } else if ((bits & kCtrl) != 0) {
    code = k.ctrl;
  } else if ((bits & kShift) != 0) {
    code = k.shift;
  }
  return scan_code(code != 0 ? code : k.plain);
}

// The scan code of Alt and a character key; 0 when it has none.
std::uint8_t alt_scan_code(char32_t c) {
  constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr std::array<std::uint8_t, 3> kRowStart = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') {
    c += 'a' - 'A';
  }
  for (std::size_t r = 0; r < kRowStart.size(); ++r) {
    const std::size_t at = kRows[r].find(static_cast<char>(c));
    if (c < 0x80 && at != std::string_view::npos) {
      return static_cast<std::uint8_t>(kRowStart.at(r) + at);
    }
  }
  if (c >= '1' && c <= '9') {
    return static_cast<std::uint8_t>(120 + (c - '1'));
  }
  switch (c) {
    case '0':
      return 129;
    case '-':
      return 130;
    case '=':
      return 131;
    case '[':
      return 26;
    case ']':
      return 27;
    case ';':
      return 39;
    case '\'':
      return 40;
    case '`':
      return 41;
    case '\\':
      return 43;
    case ',':
      return 51;
    case '.':
      return 52;
    case '/':
      return 53;
    case 8:
    case 127:
      return 14;  // Backspace
    case 13:
      return 28;  // Enter
    case 27:
      return 1;  // Escape
    default:
      return 0;
  }
}

// A character key (a Unicode code point) with modifier bits.
std::string character_key(char32_t c, unsigned bits) {
  if (c == '\t') {
    return bits == 0 ? std::string("\t") : pc_key(kBackTab, bits);
  }
  if ((bits & (kAlt | kMeta)) != 0) {
    if (const std::uint8_t code = alt_scan_code(c); code != 0) {
      return scan_code(code);
    }
  }
  if ((bits & kCtrl) != 0) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      return std::string(1, static_cast<char>(c & 0x1FU));
    }
    if (c == '@' || c == ' ' || c == '2') {
      return scan_code(3);  // Ctrl and 2: the null character
    }
    if (c == '\r') {
      return "\n";
    }
  }
  if (c == 127 || c == 8) {
    return "\b";
  }
  if (c < 0x80) {
    return std::string(1, static_cast<char>(c));
  }
  const auto code = dos::cp437::code_of(c);
  return std::string(1, static_cast<char>(code ? *code : '?'));
}

KeyInput key(std::size_t length, std::string k) {
  return KeyInput{KeyInput::Kind::kKey, length, std::move(k), 0, 0};
}

KeyInput incomplete() { return KeyInput{}; }

// A sequence of a key the PC has not: one key, read as Escape.
KeyInput unknown(std::size_t length) { return key(length, "\x1b"); }

// A UTF-8 character at the front: its code point and length; length 0
// when it is not complete yet; nothing when the bytes are not UTF-8.
struct Utf8 {
  std::size_t length = 0;
  std::optional<char32_t> code_point;
};

Utf8 decode_utf8(std::string_view b) {
  const auto lead = static_cast<unsigned char>(b[0]);
  std::size_t length = 0;
  char32_t cp = 0;
  if ((lead & 0xE0U) == 0xC0U) {
    length = 2;
    cp = lead & 0x1FU;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3;
    cp = lead & 0x0FU;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4;
    cp = lead & 0x07U;
  } else {
    return {1, std::nullopt};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == b.size()) {
      return {0, std::nullopt};
    }
    const auto next = static_cast<unsigned char>(b[i]);
    if ((next & 0xC0U) != 0x80U) {
      return {i, std::nullopt};  // broken off: up to the stray byte
    }
    cp = (cp << 6U) | (next & 0x3FU);
  }
  return {length, cp};
}

// The numbers of a CSI's parameter bytes, split at ';' (an empty one is
// 0; a ':' sub-parameter is left out).
std::vector<int> parameters(std::string_view p) {
  std::vector<int> out;
  for (;;) {
    const std::size_t end = std::min(p.find(';'), p.size());
    const std::string_view field = p.substr(0, end);
    int n = 0;
    std::from_chars(field.data(), field.data() + field.size(), n);
    out.push_back(n);
    if (end == p.size()) {
      return out;
    }
    p.remove_prefix(end + 1);
  }
}

int parameter(const std::vector<int>& ps, std::size_t i, int otherwise) {
  return i < ps.size() && ps[i] != 0 ? ps[i] : otherwise;
}

// Keys named by the final letter of CSI or SS3 sequences.
std::optional<PcKey> letter_key(char letter) {
  switch (letter) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'E':
      return kCentre;
    case 'F':
      return kEnd;
    case 'H':
      return kHome;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return function_key(1 + letter - 'P');
    case 'Z':
      return kBackTab;
    default:
      return std::nullopt;
  }
}

// Keys that send CSI number ~ (xterm, the Linux console, rxvt).
std::optional<PcKey> tilde_key(int number) {
  switch (number) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kInsert;
    case 3:
      return kDelete;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPageUp;
    case 6:
      return kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return function_key(number - 10);  // F1 to F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return function_key(number - 11);  // F6 to F10
    case 23:
    case 24:
      return function_key(number - 12);  // F11, F12
    default:
      return std::nullopt;
  }
}

// The Linux console's Shift and F1 to F8 (its F13 to F20).
std::optional<std::string> shifted_function_key(int number) {
  constexpr std::array<int, 8> kNumbers = {25, 26, 28, 29, 31, 32, 33, 34};
  for (std::size_t i = 0; i < kNumbers.size(); ++i) {
    if (kNumbers.at(i) == number) {
      return pc_key(function_key(static_cast<int>(i) + 1), kShift);
    }
  }
  return std::nullopt;
}

KeyInput decode_csi(std::string_view b, const KeyDecoding& how,
                    unsigned extra_bits) {
  // b starts with ESC [. Parameter bytes, intermediate bytes, a final byte.
  const std::size_t end = std::min(b.size(), kLongestSequence);
  std::size_t i = 2;
  while (i < end && b[i] >= 0x30 && b[i] <= 0x3F) {
    ++i;
  }
  const std::size_t parameters_end = i;
  // rxvt ends Shift and a CSI number key with '$', an intermediate byte
  // elsewhere; terminals send no other sequence with '$' after numbers.
  const bool rxvt_shift = i < end && b[i] == '$' && i > 2 && b[2] < 0x3C;
  while (!rxvt_shift && i < end && b[i] >= 0x20 && b[i] <= 0x2F) {
    ++i;
  }
  if (i == end) {
    return how.no_more || end == kLongestSequence ? unknown(end) : incomplete();
  }
  if (!rxvt_shift && (b[i] < 0x40 || b[i] > 0x7E)) {
    return unknown(i);  // broken off: one key up to the stray byte
  }
  const std::size_t length = i + 1;
  const char final = b[i];
  const std::string_view p = b.substr(2, parameters_end - 2);
  if (parameters_end != i || (!p.empty() && p[0] >= 0x3C)) {
    return unknown(length);  // intermediates or a private form: no key
  }
  const std::vector<int> ps = parameters(p);
  if (final == 'R' && how.answer_due && ps.size() == 2) {
    return KeyInput{KeyInput::Kind::kPositionReport, length, {}, ps[0], ps[1]};
  }
  const unsigned bits = modifier_bits(parameter(ps, 1, 1)) | extra_bits;
  if (const auto k = letter_key(final)) {
    return key(length, pc_key(*k, bits));
  }
  if (final >= 'a' && final <= 'd') {  // rxvt: Shift and a cursor key
    return key(length, pc_key(*letter_key(static_cast<char>(final - 32)),
                              bits | kShift));
  }
  if (final == 'u') {  // CSI code ; modifier u
    return key(length, character_key(static_cast<char32_t>(ps[0]), bits));
  }
  // CSI number ~, and rxvt's forms with Ctrl (^), Shift ($) or both (@).
  unsigned tilde_bits = bits;
  switch (final) {
    case '~':
      break;
    case '^':
      tilde_bits |= kCtrl;
      break;
    case '$':
      tilde_bits |= kShift;
      break;
    case '@':
      tilde_bits |= kCtrl | kShift;
      break;
    default:
      return unknown(length);
  }
  if (ps[0] == 27 && ps.size() >= 3) {  // xterm: 27 ; modifier ; code ~
    return key(length, character_key(static_cast<char32_t>(ps[2]), bits));
  }
  if (const auto k = tilde_key(ps[0])) {
    return key(length, pc_key(*k, tilde_bits));
  }
  if (auto shifted = shifted_function_key(ps[0])) {
    return key(length, std::move(*shifted));
  }
  return unknown(length);
}

KeyInput decode_ss3(std::string_view b, const KeyDecoding& how,
                    unsigned extra_bits) {
  // b starts with ESC O: an optional modifier, then one letter.
  const std::size_t end = std::min(b.size(), kLongestSequence);
  std::size_t i = 2;
  while (i < end && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) {
    ++i;
  }
  if (i == end) {
    if (end == 2 && how.no_more) {  // Alt and O
      return key(2, character_key('O', kAlt | extra_bits));
    }
    return how.no_more || end == kLongestSequence ? unknown(end) : incomplete();
  }
  const std::size_t length = i + 1;
  const char final = b[i];
  const std::vector<int> ps = parameters(b.substr(2, i - 2));
  const unsigned bits =
      modifier_bits(parameter(ps, ps.size() - 1, 1)) | extra_bits;
  if (const auto k = letter_key(final); k && final != 'Z') {
    return key(length, pc_key(*k, bits));
  }
  if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl and a cursor key
    return key(length, pc_key(*letter_key(static_cast<char>(final - 32)),
                              bits | kCtrl));
  }
  // The keypad in application mode.
  constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (final >= 'j' && final <= 'y') {
    return key(
        length,
        std::string(1, kKeypad.at(static_cast<std::size_t>(final - 'j'))));
  }
  if (final == 'M') {
    return key(length, "\r");
  }
  if (final == 'X') {
    return key(length, "=");
  }
  return unknown(length);
}

KeyInput decode_escape(std::string_view b, const KeyDecoding& how,
                       unsigned extra_bits) {
  if (b.size() == 1) {
    return how.no_more ? key(1, extra_bits != 0 ? scan_code(1) : "\x1b")
                       : incomplete();
  }
  const char second = b[1];
  if (second == '[') {
    if (b.size() == 2) {
      return how.no_more ? key(2, character_key('[', kAlt | extra_bits))
                         : incomplete();
    }
    if (b[2] == '[') {  // the Linux console's F1 to F5
      if (b.size() == 3) {
        return how.no_more ? unknown(3) : incomplete();
      }
      if (b[3] >= 'A' && b[3] <= 'E') {
        return key(4, pc_key(function_key(1 + b[3] - 'A'), extra_bits));
      }
      return unknown(4);
    }
    return decode_csi(b, how, extra_bits);
  }
  if (second == 'O') {
    return decode_ss3(b, how, extra_bits);
  }
  if (extra_bits != 0) {
    // ESC ESC and a key that is not a sequence: Alt and Escape, then that
    // key on its own.
    return key(1, scan_code(1));
  }
  if (second == kEscape) {  // Alt and a sequence (rxvt), or Alt and Escape
    if (b.size() == 2 && !how.no_more) {
      return incomplete();
    }
    KeyInput inner = decode_escape(b.substr(1), how, kAlt);
    if (inner.kind != KeyInput::Kind::kIncomplete) {
      inner.length += 1;
    }
    return inner;
  }
  // ESC before a key: Alt and that key.
  const auto byte = static_cast<unsigned char>(second);
  if (byte >= 0x80 && how.utf8) {
    const Utf8 u = decode_utf8(b.substr(1));
    if (u.length == 0) {
      return how.no_more ? key(b.size(), "?") : incomplete();
    }
    return key(1 + u.length, u.code_point ? character_key(*u.code_point, kAlt)
                                          : std::string("?"));
  }
  return key(2, character_key(byte, kAlt));
}

}  // namespace

KeyInput decode_key(std::string_view bytes, const KeyDecoding& how) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == 0x1B) {
    return decode_escape(bytes, how, 0);
  }
  if (first >= 0x80 && how.utf8) {
    const Utf8 u = decode_utf8(bytes);
    if (u.length == 0) {
      return how.no_more ? key(bytes.size(), "?") : incomplete();
    }
    return key(u.length, u.code_point ? character_key(*u.code_point, 0)
                                      : std::string("?"));
  }
  if (first == 0) {
    return key(1, scan_code(3));  // Ctrl and Space or 2: the null character
  }
  if (first == 0x7F) {
    return key(1, "\b");  // the Backspace key sends DEL
  }
  return key(1, std::string(1, static_cast<char>(first)));
}

bool term_draws(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

// Attribute 7 (light grey on black) is the terminal's own colours, so that
// plain text stays readable on light and dark terminals alike. Every other
// attribute is drawn in its PC colours, its background too: black (0) as
// black, so that bright white stays readable on a light terminal, as it
// showed on the PC. The bright colours 8 to 15 are bold and the bright SGR
// colours.
std::string sgr_of(std::uint8_t attribute, bool no_colour) {
  // PC colour order (blue first) to SGR order (red first).
  constexpr std::array<char, 8> kSgrColour = {'0', '4', '2', '6',
                                              '1', '5', '3', '7'};
  const unsigned foreground = attribute & 0x0FU;
  const unsigned background = (attribute >> 4U) & 0x07U;
  std::string out = "\x1b[0";
  if (foreground >= 8) {
    out += ";1";
  }
  if ((attribute & 0x80U) != 0) {
    out += ";5";
  }
  if (no_colour) {
    if (background != 0) {
      out += ";7";
    }
  } else if (foreground != 7 || background != 0) {
    out += foreground >= 8 ? ";9" : ";3";
    out += kSgrColour.at(foreground & 0x07U);
    out += ";4";
    out += kSgrColour.at(background);
  }
  out += 'm';
  return out;
}

std::uint8_t fill_attribute(std::uint8_t attribute) {
  return (attribute & 0x70U) == 0 ? std::uint8_t{7} : attribute;
}

void append_visible(std::string& out, std::uint8_t byte, bool utf8) {
  switch (byte) {
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 28:
    case 29:
    case 30:
    case 31:
      out += static_cast<char>(byte);
      return;
    default:
      break;
  }
  if (byte >= 32 && byte < 127) {
    out += static_cast<char>(byte);
  } else if (utf8) {
    out += dos::cp437::utf8_glyph(byte);
  } else {
    out += dos::cp437::ascii_glyph(byte);
  }
}

}  // namespace host::codes
