// A benchmark program: copies a text file line by line through the
// text-file channels, to measure the line reader and writer. The command
// tail names the source and the destination, separated by one blank.
#include "common/files.h"
#include "common/runtime.h"
#include "common/text.h"
#include "host/linux/linux_host.h"

namespace {

void copy_lines() {
  const common::Text tail = common::command_tail();
  const int blank = common::find_text(tail, common::Text(" "));
  const common::Text source = common::left_text(tail, blank - 1);
  const common::Text destination =
      common::mid_text(tail, blank + 1, common::text_length(tail));
  common::open_input(source, 1);
  common::open_output(destination, 2);
  // One text read into again and again, as the programs' own passes do.
  common::Text line;
  while (!common::at_end(1)) {
    common::read_line(1, line);
    common::write_line(2, line);
  }
  common::close_all();
}

}  // namespace

int main(int argc, char** argv) {
  auto host = host::make_linux_host(argc, argv);
  return common::run_main_routine(*host, common::ProgramInfo{"LINECOPY", false},
                                  &copy_lines);
}
