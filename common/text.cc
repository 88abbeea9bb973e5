// The `Text` type with its accounting in the shared text store, the command
// tail, and the text operations: joining, finding, cutting, trimming,
// raising case, one-byte texts and the decimal form of integers.
#include "common/text.h"

#include <algorithm>
#include <string>

#include "common/errors.h"
#include "common/runtime.h"
#include "dos/name_bytes.h"

namespace common {

namespace {

// Keeps one running count of the bytes held by live texts and builds the text operations on it.
// Constructors and assignments take bytes before they hold them and give them back when they let
// go, while a move passes bytes on without a new take. Operations that return a text check their
// arguments first and then make a new one, so the result needs room beside the arguments still
// live.
std::size_t& store_used() { return runtime().text_store_used; }

// Takes n bytes of the store for a new text, or raises 14.
void store_take(std::size_t n) {
  if (n == 0) {
    return;
  }
  std::size_t& used = store_used();
  if (used + n > kTextStoreCapacity) {
    raise_error(14);
  }
  used += n;
}

void store_give(std::size_t n) {
  std::size_t& used = store_used();
  // Stops at 0, since the unsigned count would otherwise wrap round to a huge value and make later
  // takes fail.
  used = used >= n ? used - n : 0;
}

Text make_text(std::string_view bytes) { return Text(bytes); }

constexpr std::uint8_t kBlank = 0x20;

}  // namespace

std::size_t text_store_used() { return store_used(); }

Text::Text(std::string_view bytes) {
  if (bytes.size() > kMaxText) {
    raise_error(5);
  }
  store_take(bytes.size());
  bytes_.assign(bytes);
}

Text::Text(const Text& other) {
  store_take(other.bytes_.size());
  bytes_ = other.bytes_;
}

Text::Text(Text&& other) noexcept : bytes_(std::move(other.bytes_)) {
  // A moved-from string may still hold bytes; once cleared, it cannot give back in its destructor
  // what now belongs to this text.
  other.bytes_.clear();
}

Text& Text::operator=(const Text& other) {
  if (this != &other) {
    // Taken before the old bytes are given back, so a refusal leaves this text as it was. The
    // price is room for both: copying 20000 bytes over 30000 with nothing else live asks for 50000
    // + 20000, which passes 65000 and raises 14.
    store_take(other.bytes_.size());
    store_give(bytes_.size());
    bytes_ = other.bytes_;
  }
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    store_give(bytes_.size());
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

Text::~Text() {
  if (!bytes_.empty()) {
    store_give(bytes_.size());
  }
}

void Text::give_back() {
  store_give(bytes_.size());
  bytes_.clear();
}

// Unlike append, a refusal here leaves the text empty, because the old bytes go first. For the
// same reason b must not view this text's own bytes.
void Text::assign(std::string_view b) {
  if (b.size() > kMaxText) {
    give_back();
    raise_error(5);
  }
  std::size_t& used = store_used();
  used = used >= bytes_.size() ? used - bytes_.size() : 0;
  bytes_.clear();
  if (used + b.size() > kTextStoreCapacity) {
    raise_error(14);
  }
  used += b.size();
  bytes_.append(b);  // onto the emptied bytes: cheaper than a replace
}

void Text::append(std::string_view b) {
  const std::size_t total = bytes_.size() + b.size();
  if (total > kMaxText) {
    raise_error(5);
  }
  // A join holds the old and the new text side by side for a moment.
  std::size_t& used = store_used();
  // The old text is already in used, so total comes on top. A lone text growing byte by byte stops
  // at 32500: 32500 + 32501 is 65001.
  if (used + total > kTextStoreCapacity) {
    raise_error(14);
  }
  used += b.size();
  bytes_.append(b);
}

void Text::append_byte(std::uint8_t b) {
  const char c = static_cast<char>(b);
  append(std::string_view(&c, 1));
}

Text command_tail() {
  const std::string raw = the_host().command_tail();
  std::size_t i = 0;
  while (i < raw.size() && static_cast<std::uint8_t>(raw[i]) == kBlank) {
    ++i;
  }
  std::string out;
  for (; i < raw.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(raw[i]);
    if (b == 0x0D || b == 0x00) {
      break;
    }
    out.push_back(dos::upper_byte(raw[i]));
  }
  if (out.size() > kMaxText) {
    out.resize(kMaxText);
  }
  return make_text(out);
}

int text_length(const Text& t) { return static_cast<int>(t.size()); }

Text join_text(const Text& a, const Text& b) {
  if (a.size() + b.size() > kMaxText) {
    raise_error(5);
  }
  std::string bytes;
  bytes.reserve(a.size() + b.size());
  bytes.append(a.view());
  bytes.append(b.view());
  return make_text(bytes);
}

bool text_equal(const Text& a, const Text& b) { return a.view() == b.view(); }

int find_text(const Text& t, const Text& p) { return find_text(1, t, p); }

int find_text(int start, const Text& t, const Text& p) {
  if (start < 1) {
    raise_error(5);
  }
  if (t.empty()) {
    return 0;
  }
  const auto s = static_cast<std::size_t>(start);
  // An empty p is found at start itself if start lies within t; an empty t has already given 0,
  // even for an empty p.
  if (p.empty()) {
    return s <= t.size() ? start : 0;
  }
  if (s > t.size()) {
    return 0;
  }
  // With start 2, AB is sought in ABAB from index 1, found at index 2 and returned as position 3.
  const std::size_t q = t.view().find(p.view(), s - 1);
  return q == std::string_view::npos ? 0 : static_cast<int>(q + 1);
}

Text left_text(const Text& t, int n) {
  if (n < 0) {
    raise_error(5);
  }
  return make_text(t.view().substr(0, static_cast<std::size_t>(n)));
}

Text right_text(const Text& t, int n) {
  if (n < 0) {
    raise_error(5);
  }
  const std::size_t k = std::min(t.size(), static_cast<std::size_t>(n));
  return make_text(t.view().substr(t.size() - k));
}

Text mid_text(const Text& t, int start, int n) {
  if (n < 0 || start < 1) {
    raise_error(5);
  }
  const auto s = static_cast<std::size_t>(start);
  // A start past the end is caught here because substr throws out_of_range when s - 1 is beyond
  // the length.
  if (n == 0 || s > t.size()) {
    return Text();
  }
  return make_text(t.view().substr(s - 1, static_cast<std::size_t>(n)));
}

Text trim_leading(const Text& t) {
  const std::size_t i = t.view().find_first_not_of(' ');
  return i == std::string_view::npos ? Text() : make_text(t.view().substr(i));
}

Text trim_trailing(const Text& t) {
  const std::size_t i = t.view().find_last_not_of(' ');
  return i == std::string_view::npos ? Text()
                                     : make_text(t.view().substr(0, i + 1));
}

Text upper_text(const Text& t) { return make_text(dos::upper_ascii(t.view())); }

Text char_text(int code) {
  if (code < 0 || code > 255) {
    raise_error(5);
  }
  const char c = static_cast<char>(code);
  return make_text(std::string_view(&c, 1));
}

Text number_text(std::int32_t n) {
  // Widened before the sign is turned, since -2147483648 has no positive counterpart in 32 bits.
  const auto magnitude =
      n < 0 ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
  // Built by appending: joining a literal to a temporary string trips a
  // false overlap warning of the optimiser.
  std::string digits(n < 0 ? "-" : " ");
  digits += std::to_string(magnitude);
  return make_text(digits);
}

}  // namespace common
