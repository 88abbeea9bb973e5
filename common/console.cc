// Console output and the keyboard (first cut).
#include "common/console.h"

#include "common/runtime.h"

namespace common {

void console_start() {
  Runtime& rt = runtime();
  rt.console = Console{};
  rt.console.redirected = !rt.host->stdout_is_console();
}
void console_put(std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  the_host().write_stdout(std::string_view(&c, 1));
}
void console_new_line() { the_host().write_stdout("\r\n"); }
void print_text(const Text& t, Follow follow) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    console_put(t.at(i));
  }
  if (follow == Follow::kLineEnd) {
    console_new_line();
  }
}
void print_number(std::int32_t n, Follow follow) {
  print_text(join_text(number_text(n), Text(" ")), follow);
}
void tab_to(int) {}
void print_using(const Text&, std::initializer_list<std::int32_t>) {}
void set_colour(int) {}
void set_row(int) {}
Text wait_key() { return Text(); }
void wait_any_key() {}

}  // namespace common
