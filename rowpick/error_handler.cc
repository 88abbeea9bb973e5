// The error handler: 52 (no file name) gives the help screen, 53 gives
// "File Not Found - " and the name as taken from the command tail, and
// every error ends the program.
#include "rowpick/error_handler.h"

#include "common/console.h"
#include "common/errors.h"
#include "common/files.h"
#include "rowpick/help_screen.h"
#include "rowpick/program_values.h"

namespace rowpick {

void error_handler() {
  if (common::error_number() == 52) {
    help_screen();
    common::end_program();  // closes channel 1 as well
  }
  if (common::error_number() == 53) {
    common::print_text(common::Text("File Not Found - "));
    common::print_text(values().file_name, common::Follow::kLineEnd);
  }
  common::close_channel(kFileChannel);
  common::end_program();
}

}  // namespace rowpick
