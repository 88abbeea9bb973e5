// The error handler and the numbered retry. A handler's record is one log
// line: the stamp of the failure, then the message lines joined by a
// carriage return and five blanks.
#include "daydir/error_handler.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/runtime.h"
#include "common/system.h"
#include "daydir/directory_action.h"
#include "daydir/program_values.h"

#ifndef DAYDIR_SUPPORT_ADDRESS_DEFAULT
#error "DAYDIR_SUPPORT_ADDRESS_DEFAULT is set by the build"
#endif

namespace daydir {

using common::char_text;
using common::find_text;
using common::Text;

namespace {

constexpr std::string_view kSupportVariable = "DAYDIR_SUPPORT_ADDRESS=";

// Between the lines of a message in its log record.
Text line_joint() { return char_text(13) + "     "; }

// Prints each line with a line end and, under "L", logs them as one record
// after the stamp.
void report(const Text& stamp, std::initializer_list<const char*> lines) {
  Text record = stamp;
  bool first = true;
  for (const char* line : lines) {
    common::print_text(Text(line), common::Follow::kLineEnd);
    if (!first) {
      record = record + line_joint();
    }
    record = record + line;
    first = false;
  }
  values().message_text = record;
  log_message(values().message_text);
}

}  // namespace

std::int16_t numbered_name(Text& directory_name) {
  std::int16_t next_number = 1;
  if (find_text(directory_name, ".") != 0) {
    next_number = common::round_int16(
        common::parse_number(common::right_text(directory_name, 3)) + 1);
  }
  Text digits = common::trim_leading(
      common::trim_trailing(common::number_text(next_number)));
  if (common::text_length(digits) == 1) {
    digits = Text("00") + digits;
  } else if (common::text_length(digits) == 2) {
    digits = Text("0") + digits;
  }
  const int dot = find_text(directory_name, ".");
  if (dot != 0) {
    directory_name = common::left_text(directory_name, dot - 1);
  }
  directory_name = directory_name + "." + digits;
  return next_number;
}

Text support_address() {
  for (const std::string& entry : common::the_host().environment()) {
    if (entry.size() > kSupportVariable.size() &&
        std::string_view(entry).starts_with(kSupportVariable)) {
      return Text(std::string_view(entry).substr(kSupportVariable.size()));
    }
  }
  return Text(DAYDIR_SUPPORT_ADDRESS_DEFAULT);
}

void error_handler() {
  ProgramValues& v = values();
  common::close_all();
  const Text stamp = common::date_text() + " " + common::time_text() + " ";
  if (option_in_tail("L")) {
    common::open_append(v.log_name.empty() ? Text(kLogName) : v.log_name,
                        kLogChannel);
  }
  const int number = common::error_number();
  if (number == 75) {
    if (option_in_tail("F")) {
      if (numbered_name(v.directory_name) > 999) {
        report(stamp,
               {"The maximum number of date directories have already been "
                "created using the",
                "currently specified date format.  Change the format to "
                "create additional",
                "directories."});
        common::end_program();
      }
      // Silent: the refused operation runs again with the numbered name.
      common::resume_retry();
    }
    report(stamp, {"The directory has already been created.  Use a different "
                   "creation specification",
                   "or remove the existing directory."});
  } else if (number == 76) {
    report(stamp, {"The directory does not exist."});
  } else {
    const Text failure_line =
        Text("DAYDIR FAILURE:  Error Code") + common::number_text(number);
    common::print_text(failure_line, common::Follow::kLineEnd);
    v.message_text = stamp + failure_line + char_text(13) +
                     "     e-mail this error code to " + support_address();
    log_message(v.message_text);
  }
  if (option_in_tail("L")) {
    common::close_all();
  }
  common::end_program();
}

}  // namespace daydir
