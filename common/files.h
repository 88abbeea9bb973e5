// Text-file channels and file names: numbered channels 1 to 255 opened for
// reading lines, writing lines or appending, each with a 512-byte buffer,
// and the one check and completion of file names (`full_file_name`) that
// every open and delete applies.
#ifndef COMMON_FILES_H_
#define COMMON_FILES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/plain_lines.h"
#include "common/text.h"
#include "host/host.h"

namespace common {

inline constexpr int kChannelBuffer = 512;
inline constexpr std::size_t kFullNameLimit = 129;
inline constexpr int kFirstChannel = 1;
inline constexpr int kLastChannel = 255;

// Output channels on a disk file hand their write-outs on in blocks of up
// to this many bytes: the first write-out of a channel goes to the file at
// once, later ones are gathered and reach the file when the block is full,
// when the channel closes, and before the program opens or deletes a file,
// starts a child or raises an error.
inline constexpr std::size_t kGatherBlock = std::size_t{256} * 1024;

enum class ChannelMode : std::uint8_t { kInput, kOutput, kAppend };

// The bytes of a channel's buffer. Made without setting them first: an
// input block of 64 KiB is filled by the reads, and a small file's run
// touches only the pages its bytes lie on.
class ChannelBuffer {
 public:
  // A fresh buffer of n bytes; the old bytes are gone.
  void resize(std::size_t n) {
    bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(n);
    size_ = n;
  }
  // Room for n bytes with the first `keep` bytes kept.
  void grow(std::size_t n, std::size_t keep);
  [[nodiscard]] std::uint8_t* data() { return bytes_.get(); }
  [[nodiscard]] const std::uint8_t* data() const { return bytes_.get(); }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::uint8_t* begin() { return bytes_.get(); }
  [[nodiscard]] std::uint8_t* end() { return bytes_.get() + size_; }
  std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

struct Channel {
  int number = 0;
  ChannelMode mode = ChannelMode::kInput;
  std::string full_name;
  host::Handle handle = -1;
  bool device = false;
  // Output: 512 bytes, written out when full, from `gathered` on; the
  // write-outs gathered before them are at its start. Input: one block of
  // the file (a disk file is read in bigger blocks than 512 bytes; what a
  // program sees does not depend on the block size).
  ChannelBuffer buffer;
  std::size_t fill = 0;        // bytes held in the 512-byte buffer
  std::size_t pos = 0;         // input: the next byte to take
  bool more_data = true;       // input only
  bool empty_pending = false;  // output only
  // Output only: bytes of earlier write-outs not yet handed to the system,
  // whether a write-out has gone out yet, and the failure of a gathered
  // block handed on outside a write-out, which the next write-out or the
  // close raises (error: 61 or 57 for a short write, else 0 and a fault).
  std::size_t gathered = 0;
  bool written_out = false;
  std::optional<std::pair<host::Fault, int>> failed;

  // Where the 512-byte buffer of an output channel starts.
  [[nodiscard]] std::uint8_t* window() { return buffer.data() + gathered; }
};

// The open channels of a program, by number (slot 0 is never used).
struct ChannelTable {
  std::array<std::optional<Channel>, 256> open;
};

struct FullName {
  std::string name;  // "C:\DIR\FILE.EXT"
  bool wildcard = false;
};

// Checks and completes a file name: drive, colon, path and name, upper
// case, "." and ".." resolved, 8.3 fields enforced. Error 64 for a name the
// rules refuse, 68 when the drive's current directory cannot be read.
FullName full_file_name(const Text& name);
// The same without raising: nothing where it would raise 64 or 68.
std::optional<FullName> full_file_name_if_valid(const Text& name);

// True for a byte that no file name may hold: a control byte, a double
// quote, or one of + , : ; < = > [ ] | (a colon is taken only after a
// drive letter).
bool refused_in_name(char c);

void open_input(const Text& name, int number);
void open_output(const Text& name, int number);
void open_append(const Text& name, int number);
Text read_line(int number);
// `read_line` into a text that is emptied first; its room is used again,
// so reading line after line into one text allocates nothing new.
void read_line(int number, Text& line);
bool at_end(int number);
// Passes over lines of an input channel as `read_line` would read them,
// without making their texts: at most `count` lines, and only while each
// lies whole in the buffer, ends in a carriage return (and line feed), holds
// no other byte that shapes a line and is short enough that reading it could
// not fail. The last `keep` lines passed over are left to be read: the read
// position is put back to the first of them. Returns the lines passed over
// for good; 0 when none could be (the position is then where it was).
std::int64_t skip_lines(int number, std::int64_t count, std::size_t keep);
// Passes lines from input channel `from` on to output channel `to` as
// `read_line` and `write_line` of each would, without making their texts:
// the lines that lie wholly within the first `span` bytes waiting in its
// buffer from the read position (the buffer refilled first when none
// wait), while each ends in a carriage return and line feed,
// holds no other byte that shapes a line and is one piece long, and the
// store has room for two such lines. With `drop_empty`, empty lines are
// read and not written; with a `pair` (two bytes in a row, see
// `plain_lines`), the line where they first stand and those after it are
// left to be read. Only for a channel opened by `open_output`. False when
// no line could be passed.
bool pass_plain_lines(int from, int to, std::size_t span,
                      bool drop_empty = false,
                      const FoldedMatch* pair = nullptr);
void write_line(int number, const Text& t);
void close_channel(int number);
void close_all();
// Hands the gathered write-outs of every output channel to the system. A
// failure is kept for the channel's next write-out or close.
void flush_gathered();
void delete_files(const Text& name);
// True when a file (not a directory) of that name exists; false also for a
// name that `full_file_name` would refuse.
bool file_exists(const Text& name);

}  // namespace common

#endif  // COMMON_FILES_H_
