// The messages of TXTSWAP's error report by error number, and the handler
// that prints them with the number line and ends the program. The texts are
// the program's own, unlike the library's standard texts.
#include "txtswap/error_handler.h"

#include <array>
#include <string_view>

#include "common/console.h"
#include "common/errors.h"
#include "txtswap/copy_guard.h"
#include "txtswap/program_values.h"

namespace txtswap {

namespace {

struct Message {
  int number;
  std::string_view text;
};

constexpr int kFileNotFound = 53;

constexpr std::array kMessages = {
    Message{2, "Syntax Error"},
    Message{5, "Illegal Function Call"},
    Message{6, "Overflow"},
    Message{7, "Out Of Memory"},
    Message{11, "Division By Zero"},
    Message{13, "Type Mismatch"},
    Message{24, "Device Timeout"},
    Message{25, "Device Fault"},
    Message{52, "Bad Filename or Number"},
    Message{kFileNotFound, "File Not Found - "},
    Message{55, "File Already Open"},
    Message{57, "Device I/O Error"},
    Message{58, "File Already Exists"},
    Message{59, "Bad Record Length"},
    Message{61, "Disk Full"},
    Message{62, "Input Past End Of File"},
    Message{63, "Bad Record Number"},
    Message{64, "Bad File Name"},
    Message{67, "Too Many Files"},
    Message{68, "Device Unavailable"},
    Message{69, "Comm-buffer Overflow"},
    Message{70,
            "Permission Denied - Check Read-Only Attribute or NTFS "
            "Permissions"},
    Message{71,
            "Disk Not Ready - If Removable Media, Verify the Disk is in the "
            "Drive."},
    Message{72, "Disk Media Error"},
    Message{74, "Rename Accross Disk"},
    Message{75, "Path File/Access Error - The File May Be In Use"},
    Message{76, "Path Not Found"},
};

constexpr std::string_view kUnknown = "UNKNOWN ERROR";

// The refusal of a run by an old copy that holds a target's only whole
// text, in place of the message of 58: what the copy is, and how to put
// its text back.
constexpr int kFileAlreadyExists = 58;
constexpr std::string_view kOnlyWholeText =
    "~TXTSWAP.TMP holds the only whole text of ";
constexpr std::string_view kUnnamedTarget = "a file rewritten here";
constexpr std::string_view kHowToPutBack =
    "Copy it over that file to put the text back, then delete ~TXTSWAP.TMP";

}  // namespace

common::Text report_message(int number, const common::Text& file_name) {
  for (const Message& m : kMessages) {
    if (m.number == number) {
      const common::Text text(m.text);
      return number == kFileNotFound ? common::join_text(text, file_name)
                                     : text;
    }
  }
  return common::Text(kUnknown);
}

void error_report() {
  ProgramValues& v = values();
  forget_unused_mark();
  v.error_number = common::error_number();
  if (v.error_number == kFileAlreadyExists && v.marked_target) {
    const std::string& target = *v.marked_target;
    v.message = common::join_text(
        common::Text(kOnlyWholeText),
        common::Text(target.empty() ? std::string(kUnnamedTarget) : target));
    common::print_text(v.message, common::Follow::kLineEnd);
    common::print_text(common::Text(kHowToPutBack), common::Follow::kLineEnd);
  } else {
    v.message = report_message(v.error_number, v.file_name);
    common::print_text(v.message, common::Follow::kLineEnd);
  }
  common::print_using("Error ##:####",
                      {common::error_number(), common::error_line()});
  common::end_program();
}

}  // namespace txtswap
