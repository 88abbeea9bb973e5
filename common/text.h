// Texts and numbers: the `Text` value type with its shared, bounded text
// store, the command tail, and the text and number operations every program
// takes its arguments apart with. Positions are 1-based; 0 means not found.
// Every misuse raises its numbered error (5, 6, 13, 14).
#ifndef COMMON_TEXT_H_
#define COMMON_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// The longest text: 32767 bytes.
inline constexpr std::size_t kMaxText = 32767;
// The capacity of the text store shared by all live texts of a program. It
// holds less than two texts of the longest length side by side, so that a
// text growing without end runs out of store (14) before it reaches the
// length limit of a join (5).
inline constexpr std::size_t kTextStoreCapacity = 65000;

// Bytes of text held by all live texts.
std::size_t text_store_used();

// A byte string of 0 to 32767 bytes, any byte values, with value semantics.
// Every byte it holds is counted against the text store; a text that does
// not fit raises error 14.
class Text {
 public:
  Text() = default;
  explicit Text(std::string_view bytes);
  Text(const char* literal) : Text(std::string_view(literal)) {}  // NOLINT
  Text(const Text& other);
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  ~Text();

  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  [[nodiscard]] bool empty() const { return bytes_.empty(); }
  [[nodiscard]] std::string_view view() const { return bytes_; }
  [[nodiscard]] std::uint8_t at(std::size_t index0) const {
    return static_cast<std::uint8_t>(bytes_[index0]);
  }

  // Appends in place with the checks and store use of `join_text`(*this, b):
  // 5 when the result would pass 32767 bytes, 14 when the store could not
  // hold the old and the new text side by side. Lets a text grow in time
  // proportional to what is added.
  void append(std::string_view b);
  void append_byte(std::uint8_t b);
  // Keeps spare room so that appending does not reallocate often.
  void reserve(std::size_t n) { bytes_.reserve(n); }
  // Makes the text empty and gives its bytes back to the store; the room
  // stays, so a text refilled line after line is not allocated again.
  void clear() {
    if (!bytes_.empty()) {
      give_back();
    }
  }
  // `clear`, then `append`(b): one look at the store for both.
  void assign(std::string_view b);

  friend bool operator==(const Text& a, const Text& b) {
    return a.bytes_ == b.bytes_;
  }
  // Exchanges the bytes of two texts; the store holds the same bytes after.
  friend void swap(Text& a, Text& b) noexcept { a.bytes_.swap(b.bytes_); }

 private:
  void give_back();

  std::string bytes_;
};

// The command tail: leading blanks skipped, cut at the first CR or NUL,
// a to z raised to A to Z, trailing blanks kept.
Text command_tail();

int text_length(const Text& t);
Text join_text(const Text& a, const Text& b);
bool text_equal(const Text& a, const Text& b);
int find_text(const Text& t, const Text& p);
int find_text(int start, const Text& t, const Text& p);
Text left_text(const Text& t, int n);
Text right_text(const Text& t, int n);
Text mid_text(const Text& t, int start, int n);
Text trim_leading(const Text& t);
Text trim_trailing(const Text& t);
Text upper_text(const Text& t);
Text char_text(int code);
Text number_text(std::int32_t n);
double parse_number(const Text& t);
std::int16_t round_int16(double x);
std::int32_t round_int32(double x);

// `+` between texts joins them, as `join_text`.
inline Text operator+(const Text& a, const Text& b) { return join_text(a, b); }

}  // namespace common

#endif  // COMMON_TEXT_H_
