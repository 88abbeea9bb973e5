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

enum class ChannelMode : std::uint8_t { kInput, kOutput, kAppend };

struct Channel {
  int number = 0;
  ChannelMode mode = ChannelMode::kInput;
  std::string full_name;
  host::Handle handle = -1;
  bool device = false;
  std::vector<std::uint8_t> buffer;  // fill count: size(); position: pos
  std::size_t pos = 0;
  bool more_data = true;       // input only
  bool empty_pending = false;  // output only
};

// The open channels of a program, by number.
struct ChannelTable {
  std::array<std::optional<Channel>, 256> open;
};

struct FullName {
  std::string name;  // "C:\DIR\FILE.EXT"
  bool wildcard = false;
};

FullName full_file_name(const Text& name);

void open_input(const Text& name, int channel);
void open_output(const Text& name, int channel);
void open_append(const Text& name, int channel);
Text read_line(int channel);
bool at_end(int channel);
void write_line(int channel, const Text& t);
void close_channel(int channel);
void close_all();
void delete_files(const Text& name);

}  // namespace common

#endif  // COMMON_FILES_H_
