// Tests of the text operations: the command tail, finding, cutting,
// trimming, raising case, one-byte texts, the decimal form of integers, and
// the accounting of the text store.
#include "common/text.h"

#include <functional>
#include <string>

#include "common/test_support.h"

namespace common {
namespace {

using TextTest = RuntimeTest;

// Each 20000-byte half fits on its own, but the 40000 bytes of the join are over the length limit
// of a text. That raises 5, not the 14 of a full store.
TEST_F(TextTest, JoinKeepsBothParts) {
  EXPECT_EQ(join_text(Text("AB"), Text("C")).view(), "ABC");
  EXPECT_EQ(error_of([] {
              const Text big(std::string(20000, 'x'));
              (void)join_text(big, big);
            }),
            5);
}

struct TailCase {
  std::string line;
  std::string tail;
};

// Leading blanks are dropped and trailing ones kept; a tab is no blank and stays. A carriage
// return or a NUL ends the tail, and only a to z are raised, so the byte 0x82 and the braces pass
// unchanged. The NUL case gives its length of 5, because a plain literal would already stop at the
// NUL.
TEST_F(TextTest, CommandTail) {
  const TailCase cases[] = {
      {"", ""},
      {"    ", ""},
      {"  config.sys 2  ", "CONFIG.SYS 2  "},
      {"\tab", "\tAB"},
      {"\x82x{z}", "\x82X{Z}"},
      {"ab\rcd", "AB"},
      {std::string("ab\0cd", 5), "AB"},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.line);
    host_.set_tail(c.line);
    EXPECT_EQ(command_tail().view(), c.tail);
    // Reading must not use the tail up, as callers ask for it again for each option they look for.
    EXPECT_EQ(command_tail().view(), c.tail) << "read again, the same";
  }
}

// Positions count from 1 at the start of the text, wherever the search begins, and 0 means not
// found: from 2 in "ABAB", "AB" is at 3. An empty pattern is found at the start position while
// that lies inside the text, so 3 gives 3 in "ABC" but 4 gives 0. A start below 1 raises 5, even
// with an empty pattern.
struct FindCase {
  int start;
  const char* text;
  const char* pattern;
  int position;  // or the error when error is set
  int error;
};

TEST_F(TextTest, FindText) {
  const FindCase cases[] = {
      {1, "", "", 0, 0},      {1, "ABC", "", 1, 0},    {3, "ABC", "", 3, 0},
      {4, "ABC", "", 0, 0},   {0, "ABC", "A", 0, 5},   {-1, "ABC", "", 0, 5},
      {1, "AB", "ABC", 0, 0}, {2, "ABAB", "AB", 3, 0}, {1, "abc", "B", 0, 0},
      {1, "ABC", "C", 3, 0},  {2, "ABC", "BC", 2, 0},  {3, "ABC", "BC", 0, 0},
      {9, "ABC", "A", 0, 0},  {1, "", "A", 0, 0},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.start << " " << c.text << " " << c.pattern);
    int position = -1;
    EXPECT_EQ(error_of([&] {
                position = find_text(c.start, Text(c.text), Text(c.pattern));
              }),
              c.error);
    // A raised error skips the assignment, so the position means something only in the cases
    // without one.
    if (c.error == 0) {
      EXPECT_EQ(position, c.position);
    }
  }
  // Without a start position the search begins at the first byte.
  EXPECT_EQ(find_text(Text("XABC"), Text("BC")), 3);
}

struct TextOpCase {
  const char* what;
  // Held as a callable so that nothing runs while the table is built; the error must be raised
  // inside `error_of`.
  std::function<Text()> op;
  std::string result;  // when no error is raised
  int error;
};

TEST_F(TextTest, CuttingTrimmingAndBytes) {
  const Text abc("ABC");
  // A count beyond the text is cut to what is there, and a negative one raises 5. For `mid_text` a
  // start past the end gives an empty text, yet a negative count still raises 5 there. Trimming
  // takes blanks only, not tabs or NULs. A number that is not negative gets a blank in the sign's
  // place. The smallest 32-bit value is written as a subtraction because 2147483648 does not fit
  // an int.
  const TextOpCase cases[] = {
      {"left 5", [&] { return left_text(abc, 5); }, "ABC", 0},
      {"left 2", [&] { return left_text(abc, 2); }, "AB", 0},
      {"left 0", [&] { return left_text(abc, 0); }, "", 0},
      {"left -1", [&] { return left_text(abc, -1); }, "", 5},
      {"right 5", [&] { return right_text(abc, 5); }, "ABC", 0},
      {"right 2", [&] { return right_text(abc, 2); }, "BC", 0},
      {"right 0", [&] { return right_text(abc, 0); }, "", 0},
      {"right -1", [&] { return right_text(abc, -1); }, "", 5},
      {"mid 2 5", [&] { return mid_text(abc, 2, 5); }, "BC", 0},
      {"mid 2 1", [&] { return mid_text(abc, 2, 1); }, "B", 0},
      {"mid 4 1", [&] { return mid_text(abc, 4, 1); }, "", 0},
      {"mid 2 0", [&] { return mid_text(abc, 2, 0); }, "", 0},
      {"mid 0 1", [&] { return mid_text(abc, 0, 1); }, "", 5},
      {"mid 0 -1", [&] { return mid_text(abc, 0, -1); }, "", 5},
      {"mid 9 -1", [&] { return mid_text(abc, 9, -1); }, "", 5},
      {"trim_trailing", [] { return trim_trailing(Text("AB \t ")); }, "AB \t",
       0},
      {"trim_leading", [] { return trim_leading(Text("  \tA ")); }, "\tA ", 0},
      {"trim blanks", [] { return trim_leading(Text("   ")); }, "", 0},
      {"trim NUL", [] { return trim_trailing(Text(std::string("A\0 ", 3))); },
       std::string("A\0", 2), 0},
      {"upper", [] { return upper_text(Text("az{`@\x82\xE1Zq")); },
       "AZ{`@\x82\xE1ZQ", 0},
      {"char 0", [] { return char_text(0); }, std::string(1, '\0'), 0},
      {"char 255", [] { return char_text(255); }, "\xFF", 0},
      {"char 256", [] { return char_text(256); }, "", 5},
      {"char -1", [] { return char_text(-1); }, "", 5},
      {"number 0", [] { return number_text(0); }, " 0", 0},
      {"number 7", [] { return number_text(7); }, " 7", 0},
      {"number -12", [] { return number_text(-12); }, "-12", 0},
      {"number -32768", [] { return number_text(std::int16_t{-32768}); },
       "-32768", 0},
      {"number int32 min", [] { return number_text(-2147483647 - 1); },
       "-2147483648", 0},
      {"number int32 max", [] { return number_text(2147483647); },
       " 2147483647", 0},
  };
  for (const TextOpCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The marker tells a raised error from an empty result: a failing operation must leave the
    // target as it was.
    Text result("unchanged");
    EXPECT_EQ(error_of([&] { result = c.op(); }), c.error);
    EXPECT_EQ(result.view(), c.error == 0 ? c.result : "unchanged");
  }
  // The cases share this text by reference, so none of them may have altered it.
  EXPECT_EQ(abc.view(), "ABC");
}

TEST_F(TextTest, StoreCountsEveryLiveText) {
  // Counts are taken relative to this, since the store need not be empty when the test begins.
  const std::size_t base = text_store_used();
  {
    const Text a("ABC");
    // A copy is charged in full: 3 bytes for each of the two texts.
    Text b = a;
    EXPECT_EQ(text_store_used(), base + 6);
    // A move hands the 3 bytes over without charging them again; the emptied text can be assigned
    // anew, which adds 2 for "XY".
    const Text c = std::move(b);
    EXPECT_EQ(text_store_used(), base + 6);
    b = Text("XY");
    EXPECT_EQ(text_store_used(), base + 8);
    b = a;
    EXPECT_EQ(text_store_used(), base + 9);
    // The join makes 6 bytes in place of the 3 held before, so 9 becomes 12; the temporary result
    // leaves no charge behind.
    b = join_text(b, a);
    EXPECT_EQ(text_store_used(), base + 12);
    // 11 bytes replace 6, which gives 6 + 11 = 17.
    b.assign("LONGER TEXT");
    EXPECT_EQ(text_store_used(), base + 17);
    b.clear();
    EXPECT_EQ(text_store_used(), base + 6);
  }
  EXPECT_EQ(text_store_used(), base);
}

// Assigning gives the old bytes back first: a text that fits only once the
// old bytes are gone is taken; one over the limits leaves the text empty.
TEST_F(TextTest, AssignGivesTheOldBytesBackFirst) {
  const std::size_t base = text_store_used();
  const Text big(std::string(kMaxText, 'x'));
  Text second(std::string(31000, 'y'));
  // Old and new bytes together, 63000, would not fit beside the big text, so this succeeds only if
  // the 31000 are given back first.
  EXPECT_EQ(error_of([&] { second.assign(std::string(32000, 'z')); }), 0);
  EXPECT_EQ(second.size(), 32000U);
  EXPECT_EQ(error_of([&] { second.assign(std::string(kMaxText + 1, 'z')); }),
            5);
  EXPECT_TRUE(second.empty());
  second.assign(std::string(100, 'y'));
  // The length is allowed here, but two texts of the greatest length exceed the store. The 100 old
  // bytes are already gone when the error comes.
  EXPECT_EQ(error_of([&] { second.assign(std::string(kMaxText, 'z')); }), 14);
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(text_store_used(), base + kMaxText);
}

TEST_F(TextTest, FullStoreRaises14AndKeepsTheTexts) {
  const Text big(std::string(kMaxText, 'x'));
  Text second(std::string(kMaxText - 1000, 'y'));
  // Together the three texts would need twice `kMaxText`, which is more than the store holds.
  EXPECT_EQ(error_of([] { (void)Text(std::string(1000, 'z')); }), 14);
  // Growing needs room for the longer text while the old one is still held, so even two more bytes
  // fail. Unlike `assign`, a failed join or append leaves the old text whole.
  EXPECT_EQ(error_of([&] { second = join_text(second, Text("12")); }), 14);
  EXPECT_EQ(error_of([&] { second.append("12"); }), 14);
  EXPECT_EQ(second.size(), kMaxText - 1000);
  EXPECT_EQ(error_of([&] { (void)Text(second); }), 14);
}

// A text that grows by joining runs out of store before it passes the
// length limit of a join, both with `join_text` and with `append`.
TEST_F(TextTest, GrowingTextEndsIn14Not5) {
  for (const bool appending : {false, true}) {
    SCOPED_TRACE(appending);
    Text out;
    const Text piece("AB");
    EXPECT_EQ(error_of([&] {
                // Only the raised error ends this loop.
                for (;;) {
                  if (appending) {
                    out.append(piece.view());
                  } else {
                    out = out + piece;
                  }
                }
              }),
              14);
    // A step from n bytes needs n and n + 2 at once. The store holds less than twice `kMaxText`,
    // so it runs out while n is still below the length limit.
    EXPECT_GT(out.size(), 30000U);
    EXPECT_LT(out.size(), kMaxText);
    // Pieces are two bytes long, so an odd size would mean that the failed step left half a piece
    // behind.
    EXPECT_EQ(out.size() % 2, 0U);
  }
}

}  // namespace
}  // namespace common
