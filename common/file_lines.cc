// Reading and writing lines on open channels: `read_line` with its exact
// line ends (13 ends a line, a 10 right after it belongs to the end, Ctrl-Z
// or the physical end ends the text), `at_end`, and `write_line`.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "common/channel_table.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/line_scan.h"
#include "common/plain_lines.h"
#include "common/runtime.h"
#include "common/text.h"

namespace common {

namespace {

// A line is gathered in pieces of this size before it joins the text.
constexpr std::size_t kPiece = 255;

// `data_ahead` past the bytes already in the buffer: refills it, or ends
// the channel's data at the end of the file or at a Ctrl-Z.
bool data_ahead_slow(Channel& channel) {
  if (!channel.more_data) {
    return false;
  }
  if (channel.pos == channel.fill) {
    const auto got = the_host().read(channel.handle, std::span(channel.buffer));
    if (!got.ok()) {
      raise_transfer_error(got.fault, channel.device);
    }
    channel.fill = got.value;
    channel.pos = 0;
    if (channel.fill == 0) {
      channel.more_data = false;
      return false;
    }
  }
  if (channel.buffer[channel.pos] == kCtrlZ) {
    channel.more_data = false;
    return false;
  }
  return true;
}

// True when a byte of text is waiting at the read position, refilling the
// buffer as needed. The end of the file or a Ctrl-Z ends the channel's
// data for good. A byte of text in the buffer is answered at once.
inline bool data_ahead(Channel& channel) {
  if (channel.more_data && channel.pos < channel.fill &&
      channel.buffer[channel.pos] != kCtrlZ) {
    return true;
  }
  return data_ahead_slow(channel);
}

// Gathers the bytes of a line in pieces of 255 bytes; each full piece and
// the last one join the line text.
class LineGatherer {
 public:
  explicit LineGatherer(Text& line) : line_(line) {}

  void add(const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
      const std::size_t k = std::min(n, kPiece - used_);
      std::memcpy(piece_.data() + used_, bytes, k);
      used_ += k;
      bytes += k;
      n -= k;
      if (used_ == kPiece) {
        flush();
      }
    }
  }
  void add(std::uint8_t byte) { add(&byte, 1); }

  void flush() {
    if (used_ > 0) {
      line_.append(std::string_view(piece_.data(), used_));
      used_ = 0;
    }
  }

 private:
  Text& line_;
  std::array<char, kPiece> piece_{};
  std::size_t used_ = 0;
};

// Copies bytes into an output channel's buffer, writing it out each time
// it is full.
void put(Channel& channel, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t room = kChannelBuffer - channel.fill;
    const std::size_t k = std::min(room, bytes.size());
    std::memcpy(channel.window() + channel.fill, bytes.data(), k);
    channel.fill += k;
    bytes.remove_prefix(k);
    if (channel.fill == kChannelBuffer) {
      write_out(channel);
    }
  }
}

}  // namespace

void read_line(int number, Text& line) {
  Channel& channel = open_channel(number);
  if (channel.mode != ChannelMode::kInput || !data_ahead(channel)) {
    raise_error(62);
  }
  // Most lines lie whole in the buffer and end in a carriage return: their
  // bytes join the text straight from the buffer, piece by piece; a line
  // of one piece replaces the text's old bytes in one step.
  {
    const std::uint8_t* start = channel.buffer.data() + channel.pos;
    const std::uint8_t* end = channel.buffer.data() + channel.fill;
    const std::uint8_t* p = find_line_byte(start, end);
    if (p != end && *p == kCarriageReturn) {
      const auto length = static_cast<std::size_t>(p - start);
      const char* bytes = reinterpret_cast<const char*>(start);
      if (length <= kPiece) {
        line.assign(std::string_view(bytes, length));
      } else {
        line.clear();
        for (std::size_t done = 0; done < length; done += kPiece) {
          line.append(
              std::string_view(bytes + done, std::min(kPiece, length - done)));
        }
      }
      channel.pos = static_cast<std::size_t>(p - channel.buffer.data()) + 1;
      if (data_ahead(channel) && channel.buffer[channel.pos] == kLineFeed) {
        ++channel.pos;
      }
      return;
    }
  }
  line.clear();
  LineGatherer gather(line);
  // A carriage return right after a line feed stays in the line.
  bool after_line_feed = false;
  while (data_ahead(channel)) {
    const std::uint8_t* start = channel.buffer.data() + channel.pos;
    const std::uint8_t* end = channel.buffer.data() + channel.fill;
    const std::uint8_t* p = find_line_byte(start, end);
    if (p != start) {
      gather.add(start, static_cast<std::size_t>(p - start));
      channel.pos += static_cast<std::size_t>(p - start);
      after_line_feed = false;
      continue;
    }
    const std::uint8_t byte = *p;
    if (byte == kCtrlZ) {
      continue;  // `data_ahead` ends the data
    }
    ++channel.pos;
    if (byte == kNul) {
      after_line_feed = false;  // dropped
    } else if (byte == kLineFeed) {
      gather.add(byte);
      after_line_feed = true;
    } else if (after_line_feed) {
      gather.add(byte);
      after_line_feed = false;
    } else {
      // The carriage return ends the line; a line feed after it belongs to
      // the line end, any other byte stays for the next read.
      if (data_ahead(channel) && channel.buffer[channel.pos] == kLineFeed) {
        ++channel.pos;
      }
      break;
    }
  }
  gather.flush();
}

Text read_line(int number) {
  Text line;
  read_line(number, line);
  return line;
}

std::int64_t skip_lines(int number, std::int64_t count, std::size_t keep) {
  // The starts of the last lines passed over, as a ring.
  constexpr std::size_t kKeepMost = 8;
  Channel& channel = open_channel(number);
  // A line of one piece read while the lines before it are in texts (each
  // of one piece, or texts already there) cannot fail when the store has
  // room for those and one more piece: then passing lines over changes no
  // outcome, only when their texts are made.
  if (channel.mode != ChannelMode::kInput || count <= 0 || keep == 0 ||
      keep > kKeepMost ||
      text_store_used() + (keep + 1) * kPiece > kTextStoreCapacity ||
      !data_ahead(channel)) {
    return 0;
  }
  std::array<std::size_t, kKeepMost> starts{};
  const std::uint8_t* base = channel.buffer.data();
  const std::uint8_t* end = base + channel.fill;
  std::size_t pos = channel.pos;
  std::int64_t passed = 0;
  while (passed < count) {
    const std::uint8_t* start = base + pos;
    const std::uint8_t* p = find_line_byte(start, end);
    // The byte after the carriage return must be in the buffer: it tells
    // whether a line feed belongs to the line end.
    if (end - p < 2 || *p != kCarriageReturn ||
        static_cast<std::size_t>(p - start) > kPiece) {
      break;
    }
    starts[static_cast<std::size_t>(passed) % keep] = pos;
    pos = static_cast<std::size_t>(p - base) + 1;
    if (base[pos] == kLineFeed) {
      ++pos;
    }
    ++passed;
  }
  const auto kept = static_cast<std::int64_t>(keep);
  if (passed <= kept) {
    return 0;
  }
  channel.pos = starts[static_cast<std::size_t>(passed - kept) % keep];
  return passed - kept;
}

bool pass_plain_lines(int from, int to, std::size_t span, bool drop_empty,
                      const FoldedMatch* pair) {
  Channel& in = open_channel(from);
  Channel& out = open_channel(to);
  // Reading such a line beside the texts there are, and writing it, could
  // not fail: passing it on changes no outcome.
  if (in.mode != ChannelMode::kInput || out.mode != ChannelMode::kOutput ||
      text_store_used() + 2 * kPiece > kTextStoreCapacity || !data_ahead(in)) {
    return false;
  }
  const std::uint8_t* base = in.buffer.data();
  const std::uint8_t* end = base + in.pos + std::min(span, in.fill - in.pos);
  bool passed = false;
  for (;;) {
    // The lines are read, then written with their ends: the bytes as they
    // stand, through the buffer as `write_line` puts them.
    const std::uint8_t* p = base + in.pos;
    const LineStops stops{
        .empty_line = drop_empty,
        .pair = pair,
        .after_line_feed = in.pos > 0 && base[in.pos - 1] == kLineFeed};
    const std::size_t plain = plain_lines(p, end, kPiece, stops);
    in.pos += plain;
    put(out, std::string_view(reinterpret_cast<const char*>(p), plain));
    passed = passed || plain > 0;
    p += plain;
    if (!drop_empty || end - p < 2 || p[0] != kCarriageReturn ||
        p[1] != kLineFeed) {
      return passed;
    }
    in.pos += 2;  // an empty line, read and not written
    passed = true;
  }
}

bool at_end(int number) {
  Channel& channel = open_channel(number);
  if (channel.mode != ChannelMode::kInput) {
    raise_error(54);
  }
  return !data_ahead(channel);
}

void write_line(int number, const Text& t) {
  Channel& channel = open_channel(number);
  if (channel.mode == ChannelMode::kInput) {
    raise_error(54);
  }
  const std::string_view bytes = t.view();
  if (channel.fill + bytes.size() + 2 <
      static_cast<std::size_t>(kChannelBuffer)) {
    // The line and its end fit with room to spare: no write-out is due.
    std::uint8_t* at = channel.window() + channel.fill;
    std::memcpy(at, bytes.data(), bytes.size());
    at[bytes.size()] = kCarriageReturn;
    at[bytes.size() + 1] = kLineFeed;
    channel.fill += bytes.size() + 2;
    return;
  }
  if (channel.mode == ChannelMode::kAppend && channel.fill > 0 &&
      bytes.size() + 2 <= static_cast<std::size_t>(kChannelBuffer)) {
    // A line that fits the buffer reaches the file in one write, so that
    // programs appending to one file at once never tear each other's lines.
    write_out(channel);
  }
  put(channel, bytes);
  put(channel, "\r\n");
}

}  // namespace common
