// The look over a whole text: its bytes are read block by block into the
// channel's own buffer, runs of ordinary lines measured 64 bytes at a time,
// and the other bytes followed one by one by the rules `read_line` follows.
#include "common/text_survey.h"

#include <cstdint>
#include <span>

#include "common/channel_table.h"
#include "common/errors.h"
#include "common/line_scan.h"
#include "common/plain_lines.h"
#include "common/runtime.h"

namespace common {

namespace {

// Follows the bytes of a file in order, as reading it line by line would.
class Surveyor {
 public:
  explicit Surveyor(std::size_t longest_allowed)
      : longest_allowed_(longest_allowed) {}

  // Takes one block; false once the answer is known (a foreign byte).
  bool take(const std::uint8_t* p, const std::uint8_t* end) {
    const std::uint8_t* const start = p;
    while (p != end) {
      if (between_lines()) {
        // Ordinary lines within the length allowed, in one step.
        const LineStops stops{.after_line_feed =
                                  p != start && p[-1] == kLineFeed};
        const std::size_t plain = plain_lines(p, end, longest_allowed_, stops);
        if (plain > 0) {
          after_line_end_ = true;
          p += plain;
          if (p == end) {
            break;
          }
        }
      }
      if ((after_ctrl_z_ || padding_) && !kLineByte[*p]) {
        // Text after the end of the text, or after padding begun.
        result_.foreign_bytes = true;
        return false;
      }
      if (after_ctrl_z_) {
        ++p;
        continue;
      }
      if (!after_line_feed_ && end - p >= 2 && p[0] == kCarriageReturn &&
          p[1] == kLineFeed) {
        // The usual line end, a carriage return and a line feed, in one
        // step: as `line_byte` takes the two bytes one after the other.
        end_line();
        line_end_lf_ = false;
        after_line_end_ = true;
        p += 2;
        continue;
      }
      const std::uint8_t* special = find_line_byte(p, end);
      if (special != p) {
        line_ += static_cast<std::size_t>(special - p);
        after_line_feed_ = false;
        line_end_lf_ = false;
        after_line_end_ = false;
        p = special;
        continue;
      }
      if (!line_byte(*p)) {
        return false;
      }
      ++p;
    }
    return true;
  }

  TextSurvey finish() {
    end_line();
    return result_;
  }

 private:
  void end_line() {
    result_.longer_line = result_.longer_line || line_ > longest_allowed_;
    line_ = 0;
  }

  // At the start of the text or right after a line end, in the text.
  [[nodiscard]] bool between_lines() const {
    return line_ == 0 && !after_line_feed_ && !line_end_lf_ && !padding_ &&
           !after_ctrl_z_;
  }

  // One of the bytes that shape a line; false once the answer is known.
  bool line_byte(std::uint8_t byte) {
    const bool lf_of_line_end = line_end_lf_;
    line_end_lf_ = false;
    switch (byte) {
      case kCtrlZ:
        after_ctrl_z_ = true;
        return true;
      case kNul:
        // A NUL is padding only where no byte of text has come since the
        // last line's end; from there on nothing but padding may follow.
        if (!after_line_end_) {
          result_.foreign_bytes = true;
          return false;
        }
        padding_ = true;
        after_line_feed_ = false;  // dropped: a CR after it ends the line
        return true;
      case kLineFeed:
        if (lf_of_line_end) {
          return true;  // belongs to the line end before it
        }
        ++line_;
        after_line_feed_ = true;
        return true;
      default:  // carriage return
        if (after_line_feed_) {
          ++line_;  // a carriage return right after a line feed stays
          after_line_feed_ = false;
          return true;
        }
        end_line();
        line_end_lf_ = true;
        after_line_end_ = true;
        return true;
    }
  }

  std::size_t longest_allowed_;
  TextSurvey result_;
  std::size_t line_ = 0;          // bytes of the line so far
  bool after_line_feed_ = false;  // the last byte of the line was a 10
  bool line_end_lf_ = false;      // a 10 here would end the line end
  // A line has ended since the last byte of text (only NUL, CR and LF
  // came after it).
  bool after_line_end_ = false;
  bool padding_ = false;       // in the padding after the last line's end
  bool after_ctrl_z_ = false;  // past the end of the text
};

}  // namespace

TextSurvey survey_text(int number, std::size_t longest_allowed) {
  Channel& channel = open_channel(number);
  host::Host& host = the_host();
  const auto here = host.seek(channel.handle, 0, host::Whence::kCurrent);
  if (!here.ok()) {
    raise_transfer_error(here.fault, channel.device);
  }
  const std::int64_t start =
      here.value - static_cast<std::int64_t>(channel.fill - channel.pos);
  Surveyor surveyor(longest_allowed);
  bool going = surveyor.take(channel.buffer.data() + channel.pos,
                             channel.buffer.data() + channel.fill);
  while (going) {
    const auto got = host.read(channel.handle, std::span(channel.buffer));
    if (!got.ok()) {
      raise_transfer_error(got.fault, channel.device);
    }
    if (got.value == 0) {
      break;
    }
    going =
        surveyor.take(channel.buffer.data(), channel.buffer.data() + got.value);
  }
  const auto back = host.seek(channel.handle, start, host::Whence::kStart);
  if (!back.ok()) {
    raise_transfer_error(back.fault, channel.device);
  }
  channel.fill = 0;
  channel.pos = 0;
  channel.more_data = true;
  return surveyor.finish();
}

}  // namespace common
