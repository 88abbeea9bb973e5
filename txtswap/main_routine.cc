// The run of TXTSWAP, in its fixed order: the error report installed first,
// the tail split at its first two blanks, the copy to "~txtswap.tmp", then
// "/REMBLANK", help or find and replace, the copy deleted, the end.
#include "txtswap/main_routine.h"

#include <cstddef>
#include <memory>
#include <string_view>

#include "common/errors.h"
#include "common/files.h"
#include "common/system.h"
#include "common/text.h"
#include "txtswap/copy_guard.h"
#include "txtswap/error_handler.h"
#include "txtswap/help_screen.h"
#include "txtswap/line_rewriting.h"
#include "txtswap/program_values.h"

namespace txtswap {

namespace {

using common::find_text;
using common::Text;
using common::upper_text;

// True when the tail asks for the help screen: "?", "/HELP" or "-HELP"
// anywhere, or nothing at all.
bool help_asked(const Text& tail) {
  return find_text(tail, "?") > 0 || find_text(upper_text(tail), "/HELP") > 0 ||
         find_text(upper_text(tail), "-HELP") != 0 || tail.empty();
}

// True when the name holds a byte that no file name may hold: a control
// byte, a double quote, or one of + , : ; < = > [ ] | (a colon only as the
// second byte, after a drive letter).
bool holds_refused_byte(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && i == 1) {
      continue;
    }
    if (common::refused_in_name(name[i])) {
      return true;
    }
  }
  return false;
}

// Has the command interpreter copy the target; whether it succeeded shows
// only when the copy is opened.
void copy_target(const Text& file_name) {
  // The name goes into a command line, so a name holding a byte that could
  // change the command (a redirection, a pipe, a quote, a control byte), or
  // one the interpreter cannot be given as one name, ends the run with 64
  // before anything is run. Every other name, also a wildcard, reaches the
  // copy as that one name; the opens judge it afterwards.
  if (holds_refused_byte(file_name.view())) {
    common::raise_error(64);
  }
  const Text name = common::command_file_name(file_name);
  const Text command = "COPY " + name + " " + kCopyName + " > NUL";
  common::check_copy_source(file_name, command);
  const bool target_there = prepare_copy(file_name);
  common::run_command(command);
  common::make_copy_ordinary(kCopyName);
  check_copy_made(file_name, target_there);
}

std::unique_ptr<host::DirectoryLock> lock_copy_directories(
    const Text& file_name) {
  return common::lock_directories(kLockName, {Text(kCopyName), file_name});
}

// The help screen may wait at its page prompt for as long as nobody comes:
// the turn is given back while it shows, and taken again for the deletion
// of the copy. A copy this run made and another run has since replaced and
// deleted is gone already (true); that is no missing file.
bool help_without_turn(const Text& file_name,
                       std::unique_ptr<host::DirectoryLock>& turn) {
  const bool copied = !file_name.empty() && common::file_exists(kCopyName);
  turn.reset();
  usage_help();
  if (file_name.empty()) {
    return false;
  }
  turn = lock_copy_directories(file_name);
  return copied && !common::file_exists(kCopyName);
}

void find_and_replace(ProgramValues& v) {
  v.find_text = common::mid_text(v.tail, v.first_blank + 1,
                                 v.second_blank - v.first_blank - 1);
  v.replacement_text =
      common::right_text(v.tail, common::text_length(v.tail) - v.second_blank);
  common::open_input(kCopyName, kCopyChannel);
  check_copy_for_replacing(v.find_text, v.replacement_text);
  open_target(v.file_name);
  replace_lines(v.find_text, v.replacement_text);
  close_target();
}

}  // namespace

void main_routine() {
  common::set_error_trap(&error_report);
  ProgramValues& v = values();
  v = ProgramValues{};
  v.tail = common::trim_leading(common::trim_trailing(common::command_tail()));
  v.first_blank = find_text(v.tail, " ");
  v.second_blank = find_text(v.first_blank + 1, v.tail, " ");
  // Runs started in one directory share "~txtswap.tmp", and runs started
  // anywhere may rewrite one file: each holds the turn of both directories
  // from before its copy is made until the copy is deleted, or until the
  // error report has ended the run.
  std::unique_ptr<host::DirectoryLock> turn;
  if (!v.tail.empty()) {
    v.file_name = common::left_text(v.tail, v.first_blank - 1);
    turn = lock_copy_directories(v.file_name);
    copy_target(v.file_name);
  }
  bool copy_taken = false;
  if (find_text(upper_text(v.tail), "/REMBLANK") != 0) {
    remove_blank_lines(v.file_name);
  } else if (help_asked(v.tail)) {
    copy_taken = help_without_turn(v.file_name, turn);
  } else {
    find_and_replace(v);
  }
  if (!v.file_name.empty() && !copy_taken) {
    common::delete_files(kCopyName);
  }
  common::end_program();
}

}  // namespace txtswap
