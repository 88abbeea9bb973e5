// The console of the in-memory host: the screen, the keyboard as a queue of
// key presses, standard output kept whole, and standard input as the bytes a
// redirection would give.
#ifndef HOST_MEMORY_MEMORY_CONSOLE_H_
#define HOST_MEMORY_MEMORY_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/memory/memory_screen.h"

namespace host {

// A key press is as the host reports it: one byte, or 0 and a scan code.
// Keys queued are typed ahead of the program, so throwing away the keys
// typed drops them; a late key is one pressed after that, which the program
// then reads. Standard output and input are the console unless a test
// redirects them; output is kept whether it is redirected or not.
class MemoryConsole {
 public:
  // ---- Test side.
  void set_redirected(bool out, bool in) {
    stdout_console_ = !out;
    stdin_console_ = !in;
  }
  void set_stdin(std::string bytes) {
    stdin_ = std::move(bytes);
    stdin_pos_ = 0;
  }
  void queue_key(std::string key) { keys_.push_back(std::move(key)); }
  void queue_late_key(std::string key) { late_keys_.push_back(std::move(key)); }
  [[nodiscard]] const std::string& output() const { return stdout_; }
  [[nodiscard]] MemoryScreen& screen() { return screen_; }

  // ---- Host side.
  [[nodiscard]] bool stdout_is_console() const { return stdout_console_; }
  [[nodiscard]] bool stdin_is_console() const { return stdin_console_; }
  void write_stdout(std::string_view bytes) { stdout_.append(bytes); }
  // The next key typed, or nothing when none is waiting.
  std::optional<std::string> poll_key();
  // The next byte of standard input, or nothing at its end.
  std::optional<std::uint8_t> read_stdin_byte();
  // The keys typed ahead are thrown away; the late ones become readable.
  void discard_keys() {
    keys_ = std::move(late_keys_);
    late_keys_.clear();
  }

 private:
  MemoryScreen screen_;
  bool stdout_console_ = true;
  bool stdin_console_ = true;
  std::string stdout_;
  std::string stdin_;
  std::size_t stdin_pos_ = 0;
  std::deque<std::string> keys_;
  std::deque<std::string> late_keys_;
};

}  // namespace host

#endif  // HOST_MEMORY_MEMORY_CONSOLE_H_
