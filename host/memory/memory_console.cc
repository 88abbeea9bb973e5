// The console of the in-memory host: keys and standard input taken in order.
#include "host/memory/memory_console.h"

namespace host {

std::optional<std::string> MemoryConsole::poll_key() {
  if (keys_.empty()) {
    return std::nullopt;
  }
  std::string k = keys_.front();
  keys_.pop_front();
  return k;
}

std::optional<std::uint8_t> MemoryConsole::read_stdin_byte() {
  if (stdin_pos_ >= stdin_.size()) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(stdin_[stdin_pos_++]);
}

}  // namespace host
