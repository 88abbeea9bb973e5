// A small program on the common services that shows the frame working as a
// whole: its handler goes in first, it takes its tail apart, copies a file
// line by line on numbered channels with the line numbers in front, makes a
// directory whose first name is taken and retries it under a new one, and
// finally fails inside its handler, which ends it through the library's own
// report. Its exit status is 0 on every path.
// Command tail: source, a blank, destination, a blank, directory name.
#include <cstdint>

#include "common/console.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/runtime.h"
#include "common/system.h"
#include "common/text.h"
#include "host/real_host.h"

namespace {

using common::Follow;
using common::Text;

// The program-wide values, which the handler reads and changes.
struct Values {
  Text directory;
  int handled = 0;
};

Values& values() {
  static Values v;
  return v;
}

void handler() {
  Values& v = values();
  ++v.handled;
  common::print_text(Text("handled error"));
  common::print_number(common::error_number(), Follow::kLineEnd);
  if (common::error_number() == 75 && v.handled == 1) {
    // The directory name is taken: the statement runs again under another.
    v.directory = v.directory + Text(".001");
    common::resume_retry();
  }
  // Any other error: opening a missing file inside the handler is not
  // trapped again and ends the program through the library's report.
  common::open_input(Text("MISSING.TXT"), 9);
}

void main_routine() {
  common::set_error_trap(&handler);
  const Text tail = common::trim_trailing(common::command_tail());
  const int first = common::find_text(tail, Text(" "));
  const int second = common::find_text(first + 1, tail, Text(" "));
  const Text source = common::left_text(tail, first - 1);
  const Text destination =
      common::mid_text(tail, first + 1, second - first - 1);
  values().directory =
      common::right_text(tail, common::text_length(tail) - second);

  common::open_input(source, 1);
  common::open_output(destination, 2);
  std::int32_t count = 0;
  while (!common::at_end(1)) {
    ++count;
    common::write_line(
        2, common::number_text(count) + Text(" ") + common::read_line(1));
  }
  common::close_all();
  common::print_text(Text("lines copied:"));
  common::print_number(count, Follow::kLineEnd);

  common::statement([] { common::make_directory(values().directory); });
  common::print_text(Text("made ") + values().directory, Follow::kLineEnd);

  // Reading past the end of the copy: error 62 reaches the handler.
  common::open_input(destination, 1);
  while (true) {
    (void)common::read_line(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  auto host = host::make_real_host(argc, argv);
  return common::run_program(*host, common::ProgramInfo{"FRAMECHK", true},
                             &main_routine);
}
