// Text-file channels and file names: numbered channels 1 to 255 opened for
// reading lines, writing lines or appending, each with a 512-byte buffer,
// and the one check and completion of file names (`full_file_name`) that
// every open and delete applies.
#ifndef COMMON_FILES_H_
#define COMMON_FILES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "host/host.h"

namespace common {

inline constexpr int kChannelBuffer = 512;
inline constexpr std::size_t kFullNameLimit = 129;
inline constexpr int kFirstChannel = 1;
inline constexpr int kLastChannel = 255;

enum class ChannelMode : std::uint8_t { kInput, kOutput, kAppend };

struct Channel {
  int number = 0;
  ChannelMode mode = ChannelMode::kInput;
  std::string full_name;
  host::Handle handle = -1;
  bool device = false;
  // Output: 512 bytes, written out when full. Input: one block of the file
  // (a disk file is read in bigger blocks than 512 bytes; what a program
  // sees does not depend on the block size).
  std::vector<std::uint8_t> buffer;
  std::size_t fill = 0;        // bytes held in the buffer
  std::size_t pos = 0;         // input: the next byte to take
  bool more_data = true;       // input only
  bool empty_pending = false;  // output only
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
void write_line(int number, const Text& t);
void close_channel(int number);
void close_all();
void delete_files(const Text& name);

}  // namespace common

#endif  // COMMON_FILES_H_
