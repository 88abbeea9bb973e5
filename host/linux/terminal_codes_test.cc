// Terminal key sequences as PC keys: one table of what common terminals
// send, every sequence one key whatever its prefix, the cursor-position
// answer told from F3, and the SGR colours of attributes.
#include "host/linux/terminal_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace host::codes {
namespace {

std::string scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

struct KeyCase {
  std::string bytes;
  std::string key;  // what the whole of `bytes` is, as one key
};

// What xterm, tmux and screen, the Linux console and rxvt send.
const KeyCase kKeys[] = {
    {"a", "a"},
    {"\r", "\r"},
    {"\t", "\t"},
    {"\x7f", "\b"},
    {std::string(1, '\0'), scan(3)},
    {"\x1b[A", scan(72)},
    {"\x1bOB", scan(80)},
    {"\x1b[C", scan(77)},
    {"\x1bOD", scan(75)},
    {"\x1b[H", scan(71)},
    {"\x1bOF", scan(79)},
    {"\x1b[E", scan(76)},
    {"\x1b[1;5A", scan(141)},
    {"\x1b[1;3D", scan(155)},
    {"\x1b[1;2C", scan(77)},
    {"\x1b[1;5F", scan(117)},
    {"\x1b[Z", scan(15)},
    {"\x1bOP", scan(59)},
    {"\x1bOS", scan(62)},
    {"\x1b[1;2P", scan(84)},
    {"\x1b[1;5R", scan(96)},
    {"\x1b[15~", scan(63)},
    {"\x1b[15;5~", scan(98)},
    {"\x1b[21~", scan(68)},
    {"\x1b[21;3~", scan(113)},
    {"\x1b[23~", scan(133)},
    {"\x1b[24;2~", scan(136)},
    {"\x1b[[A", scan(59)},
    {"\x1b[[E", scan(63)},
    {"\x1b[25~", scan(84)},
    {"\x1b[34~", scan(91)},
    {"\x1b[1~", scan(71)},
    {"\x1b[2~", scan(82)},
    {"\x1b[3;5~", scan(147)},
    {"\x1b[4~", scan(79)},
    {"\x1b[5~", scan(73)},
    {"\x1b[6;3~", scan(161)},
    {"\x1b[5^", scan(132)},
    {"\x1b[2$", scan(82)},
    {"\x1bOa", scan(141)},
    {"\x1b[d", scan(75)},
    {"\x1bx", scan(45)},
    {"\x1bQ", scan(16)},
    {"\x1b"
     "1",
     scan(120)},
    {"\x1b\x7f", scan(14)},
    {"\x1b\r", scan(28)},
    {"\x1b\x1b[A", scan(152)},
    {"\x1b[97;5u", "\x01"},
    {"\x1b[27;3;120~", scan(45)},
    {"\x1b[9;2u", scan(15)},
    {"\x1bOp", "0"},
    {"\x1bOM", "\r"},
    {"\xc3\xa9", "\x82"},
    {"\xe2\x95\x94", "\xc9"},
    {"\xe2\x82\xac", "?"},
    // Sequences of no PC key: one key each, read as Escape.
    {"\x1b[200~", "\x1b"},
    {"\x1b[?1;2c", "\x1b"},
    {"\x1b[99~", "\x1b"},
    {"\x1b[1;2;3 q", "\x1b"},
    {"\x1bOz", "\x1b"},
};

TEST(TerminalCodesTest, EachSequenceIsOneKeyWithItsPcCode) {
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const KeyInput got = decode_key(c.bytes, KeyDecoding{});
    EXPECT_EQ(got.kind, KeyInput::Kind::kKey);
    EXPECT_EQ(got.length, c.bytes.size());
    EXPECT_EQ(got.key, c.key);
    // Read a byte at a time, no key is taken before its last byte...
    for (std::size_t n = 1; n < c.bytes.size(); ++n) {
      const std::string prefix = c.bytes.substr(0, n);
      EXPECT_EQ(decode_key(prefix, KeyDecoding{}).kind,
                KeyInput::Kind::kIncomplete)
          << n;
      // ...and a sequence cut off there is still one key of all of it.
      const KeyInput cut = decode_key(prefix, KeyDecoding{.no_more = true});
      EXPECT_EQ(cut.kind, KeyInput::Kind::kKey) << n;
      EXPECT_EQ(cut.length, n);
    }
  }
}

TEST(TerminalCodesTest, KeysCutShortOrFollowedByOthers) {
  const KeyDecoding ended{.no_more = true};
  EXPECT_EQ(decode_key("\x1b", ended).key, "\x1b") << "the Escape key";
  EXPECT_EQ(decode_key("\x1b[", ended).key, scan(26)) << "Alt and [";
  EXPECT_EQ(decode_key("\x1b\x1b", ended).key, scan(1)) << "Alt and Escape";
  EXPECT_EQ(decode_key("\xc3", ended).key, "?");
  // The key at the front takes its own bytes only.
  EXPECT_EQ(decode_key("\x1b[Axyz", KeyDecoding{}).length, 3U);
  EXPECT_EQ(decode_key("ab", KeyDecoding{}).length, 1U);
  const KeyInput broken = decode_key("\x1b[1\r", KeyDecoding{});
  EXPECT_EQ(broken.length, 3U) << "up to the stray byte";
  EXPECT_EQ(broken.key, "\x1b");
  // A sequence longer than any key's ends as one key.
  const std::string endless = "\x1b[" + std::string(100, '1');
  EXPECT_EQ(decode_key(endless, KeyDecoding{}).length, 32U);
  // Outside a UTF-8 locale a high byte is its own code.
  EXPECT_EQ(decode_key("\xe9", KeyDecoding{.utf8 = false}).key, "\xe9");
}

TEST(TerminalCodesTest, ThePositionAnswerWhenOneIsDue) {
  const KeyInput answer =
      decode_key("\x1b[24;1Rmore", KeyDecoding{.answer_due = true});
  EXPECT_EQ(answer.kind, KeyInput::Kind::kPositionReport);
  EXPECT_EQ(answer.length, 7U);
  EXPECT_EQ(answer.row, 24);
  EXPECT_EQ(answer.column, 1);
  // Not due, the same bytes are F3 with modifiers, as xterm sends it.
  EXPECT_EQ(decode_key("\x1b[1;5R", KeyDecoding{}).key, scan(96));
  // A key typed before the answer is still a key.
  EXPECT_EQ(decode_key("\x1b[A\x1b[3;1R", KeyDecoding{.answer_due = true}).key,
            scan(72));
}

TEST(TerminalCodesTest, TermValuesThatAreDrawnOn) {
  EXPECT_FALSE(term_draws(nullptr));
  EXPECT_FALSE(term_draws(""));
  EXPECT_FALSE(term_draws("dumb"));
  EXPECT_TRUE(term_draws("xterm-256color"));
  EXPECT_TRUE(term_draws("linux"));
  EXPECT_TRUE(term_draws("dumb-ish"));
}

TEST(TerminalCodesTest, SgrOfAttributesAndOfBlankRows) {
  const struct {
    std::uint8_t attribute;
    const char* sgr;
    std::uint8_t fill;
  } cases[] = {
      {7, "\x1b[0m", 7},                // the terminal's own colours
      {15, "\x1b[0;1;97;40m", 7},       // bright white on black
      {143, "\x1b[0;1;5;97;40m", 7},    // blinking bright white
      {0x04, "\x1b[0;31;40m", 7},       // red on black
      {0x1F, "\x1b[0;1;97;44m", 0x1F},  // bright white on blue
      {0x17, "\x1b[0;37;44m", 0x17},    // light grey on blue
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sgr_of(c.attribute), c.sgr) << int{c.attribute};
    EXPECT_EQ(fill_attribute(c.attribute), c.fill) << int{c.attribute};
  }
}

// NO_COLOR: attributes without a colour; bright is bold, a background
// other than black reverse video.
TEST(TerminalCodesTest, SgrWithoutColours) {
  const struct {
    std::uint8_t attribute;
    const char* sgr;
  } cases[] = {
      {7, "\x1b[0m"},    {15, "\x1b[0;1m"},     {143, "\x1b[0;1;5m"},
      {0x04, "\x1b[0m"}, {0x1F, "\x1b[0;1;7m"}, {0x17, "\x1b[0;7m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sgr_of(c.attribute, true), c.sgr) << int{c.attribute};
  }
}

// The stream form on a terminal that is not drawn on: the bytes the
// console acts on stay, every other control byte and the codes from 127
// up become glyphs, so ESC, the 8-bit CSI (155) and backspace never act.
TEST(TerminalCodesTest, StreamBytesMadeVisible) {
  const struct {
    std::uint8_t byte;
    const char* utf8;
    const char* ascii;
  } cases[] = {
      {'A', "A", "A"},      {7, "\a", "\a"},       {9, "\t", "\t"},
      {10, "\n", "\n"},     {11, "\v", "\v"},      {12, "\f", "\f"},
      {13, "\r", "\r"},     {31, "\x1f", "\x1f"},  {0, " ", " "},
      {8, "\u25D8", "#"},   {27, "\u2190", "<"},   {127, "\u2302", "^"},
      {155, "\u00A2", "c"}, {0xC9, "\u2554", "+"},
  };
  for (const auto& c : cases) {
    std::string utf8;
    std::string ascii;
    append_visible(utf8, c.byte, true);
    append_visible(ascii, c.byte, false);
    EXPECT_EQ(utf8, c.utf8) << int{c.byte};
    EXPECT_EQ(ascii, c.ascii) << int{c.byte};
  }
}

}  // namespace
}  // namespace host::codes
