// The order of one run of DAYDIR; the logic lives in the parts it calls.
#include "daydir/main_routine.h"

#include "common/errors.h"
#include "common/text.h"
#include "daydir/date_layout.h"
#include "daydir/directory_action.h"
#include "daydir/error_handler.h"
#include "daydir/final_directory.h"
#include "daydir/help_screen.h"
#include "daydir/program_values.h"

namespace daydir {

void main_routine() {
  common::set_error_trap(&error_handler);
  ProgramValues& v = values();
  v = ProgramValues{};
  hand_on_final_directory();
  if (common::find_text(common::command_tail(), "?") != 0) {
    show_help();
  }
  read_layout(v.layout);
  directory_action(v.layout, v.message_text, v.directory_name);
  common::end_program();
}

}  // namespace daydir
