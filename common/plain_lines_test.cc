// The measure of ordinary lines against a plain reading of its rule, line
// by line, on random texts and on lines placed at the edges of its blocks,
// at both widths of looking at the bytes.
#include "common/plain_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace common {
namespace {

bool meets(std::uint8_t b, const FoldedMatch& m) {
  return static_cast<std::uint8_t>(b | m.fold) == m.want;
}

// The rule, read line by line. `before` is the byte before the text, or
// -1 when there is none to read.
std::size_t reference(const std::string& text, int before, std::size_t limit,
                      const LineStops& stops) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint8_t>(text[i]);
  };
  std::size_t start = 0;
  for (;;) {
    std::size_t cr = start;
    while (cr < text.size() && byte(cr) != '\r' && byte(cr) != '\n' &&
           byte(cr) != 0 && byte(cr) != 26) {
      ++cr;
    }
    if (cr + 1 >= text.size() || byte(cr) != '\r' || byte(cr + 1) != '\n' ||
        cr - start > limit || (stops.empty_line && cr == start)) {
      return start;
    }
    if (stops.pair != nullptr) {
      for (std::size_t k = start; k <= cr + 1; ++k) {
        const int first = k > 0 ? byte(k - 1) : before;
        if (first >= 0 &&
            meets(static_cast<std::uint8_t>(first), stops.pair[0]) &&
            meets(byte(k), stops.pair[1])) {
          return start;
        }
      }
    }
    start = cr + 2;
  }
}

void expect_as_reference(const std::string& text, std::size_t limit,
                         const LineStops& stops) {
  // The text stands after a line feed in the buffer, which is read only
  // when the stops say so.
  const std::string buffer = "\n" + text;
  const auto* p = reinterpret_cast<const std::uint8_t*>(buffer.data()) + 1;
  const std::size_t want =
      reference(text, stops.after_line_feed ? '\n' : -1, limit, stops);
  for (const ScanWidth width : {ScanWidth::k16Bytes, ScanWidth::k32Bytes}) {
    EXPECT_EQ(plain_lines(p, p + text.size(), limit, stops, width), want)
        << testing::PrintToString(text) << " limit " << limit << " empty "
        << stops.empty_line << " pair " << (stops.pair != nullptr)
        << " after lf " << stops.after_line_feed << " by "
        << static_cast<int>(width);
  }
}

void expect_all_ways(const std::string& text) {
  // "wo" in either case; a one-byte find text of a space.
  const FoldedMatch wo[] = {{0x20, 'w'}, {0x20, 'o'}};
  const FoldedMatch space[] = {{0, ' '}, {0xFF, 0xFF}};
  constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
  for (const std::size_t limit :
       {std::size_t{0}, std::size_t{5}, std::size_t{60}, std::size_t{61},
        std::size_t{62}, std::size_t{255}, kNoLimit}) {
    for (const FoldedMatch* pair :
         {static_cast<const FoldedMatch*>(nullptr), &wo[0], &space[0]}) {
      for (const bool empty : {false, true}) {
        for (const bool after_lf : {false, true}) {
          expect_as_reference(text, limit, {empty, pair, after_lf});
        }
      }
    }
  }
}

TEST(PlainLines, RandomTextsAsTheRuleReadsThem) {
  std::mt19937 random(20261224);
  // Mostly letters and line ends; now and then a byte out of place.
  const std::string common_bytes = "abcdefghijklmnoprstuvWO \t";
  const std::string rare_bytes = std::string("\r\n\0\x1a", 4);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const std::size_t size = random() % 700;
    const std::size_t line_length = 1 + random() % 80;
    while (text.size() < size) {
      const std::size_t pick = random() % 1000;
      if (pick < 1000 / line_length) {
        text += "\r\n";
      } else if (pick < 1000 / line_length + 6) {
        text += rare_bytes[random() % rare_bytes.size()];
      } else {
        text += common_bytes[random() % common_bytes.size()];
      }
    }
    expect_all_ways(text);
  }
}

TEST(PlainLines, LinesAtTheEdgesOfBlocks) {
  std::vector<std::string> texts;
  for (const std::size_t length : {0, 1, 59, 60, 61, 62, 63, 64, 65, 125, 126,
                                   127, 128, 200, 255, 256, 300}) {
    for (const std::size_t lead : {0, 1, 2, 62, 63, 64}) {
      const std::string first(lead, 'a');
      const std::string line(length, 'b');
      texts.push_back(first + "\r\n" + line + "\r\n" + line + "\r\nc\r\n");
      texts.push_back(first + "\r\n" + line + "\r\r\n" + line + "\r\n");
      texts.push_back(first + "\r\n" + line + "\n" + line + "\r\n");
      texts.push_back(first + "\r\n" + line + "\r\n\r\nwo\r\n" + line);
      texts.push_back(first + "\r\n" + line + "w\r\no" + line + "\r\n");
      texts.push_back(first + "\r\n" + line + "\r");
      texts.push_back(first + "\r\n" + line + std::string(1, '\0') + "\r\n");
    }
  }
  for (const std::string& text : texts) {
    expect_all_ways(text);
  }
}

}  // namespace
}  // namespace common
