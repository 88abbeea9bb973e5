// The main routine of ROWPICK: the error handler first, then the command
// tail, then the file on channel 1, then the output, then the end.
#include "rowpick/main_routine.h"

#include "common/errors.h"
#include "common/files.h"
#include "common/text.h"
#include "rowpick/error_handler.h"
#include "rowpick/help_screen.h"
#include "rowpick/line_window.h"
#include "rowpick/program_values.h"

namespace rowpick {

void take_tail_apart() {
  ProgramValues& v = values();
  v.blank_position = static_cast<std::int16_t>(common::find_text(v.tail, " "));
  // The number is read from the bytes after the first blank, or from the
  // whole tail when there is none.
  v.requested_line =
      common::round_int32(common::parse_number(common::right_text(
          v.tail, common::round_int16(common::text_length(v.tail) -
                                      v.blank_position))));
  // The name keeps the blank that ended it when more text follows it; the
  // blank is not significant when the file is looked up.
  v.file_name = common::left_text(
      common::trim_trailing(common::trim_leading(v.tail)), v.blank_position);
}

void main_routine() {
  common::set_error_trap(&error_handler);
  ProgramValues& v = values();
  v = ProgramValues{};
  v.tail = common::command_tail();
  if (common::find_text(v.tail, "?") != 0) {
    help_screen();
    common::end_program();
  }
  take_tail_apart();
  common::open_input(v.file_name, kFileChannel);
  read_window();
  if (file_too_short()) {
    print_too_short();
  } else {
    print_window();
  }
  common::close_channel(kFileChannel);
  common::end_program();
}

}  // namespace rowpick
