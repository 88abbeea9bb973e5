// The text screen and keyboard on a real terminal (first cut: plain output).
#include "host/terminal.h"

#include <unistd.h>

namespace host {

struct Terminal::State {
  int out_fd;
  int in_fd;
};

Terminal::Terminal(int out_fd, int in_fd)
    : state_(std::make_unique<State>(State{out_fd, in_fd})) {}
Terminal::~Terminal() = default;
int Terminal::columns() const { return 80; }
int Terminal::rows() const { return 25; }
Position Terminal::cursor() { return Position{1, 1}; }
void Terminal::put(int, int, std::uint8_t code, std::uint8_t) {
  const char c = static_cast<char>(code);
  (void)!::write(state_->out_fd, &c, 1);
}
void Terminal::scroll_up(int, int, std::uint8_t) {}
void Terminal::clear(int, int, std::uint8_t) {}
void Terminal::move_cursor(int, int) {}
void Terminal::bell() {}
void Terminal::flush() {}
std::optional<std::string> Terminal::poll_key() { return std::nullopt; }
void Terminal::discard_keys() {}
void Terminal::restore() {}

}  // namespace host
