// Date, time, directories and the command interpreter: the clock read as
// texts, the three directory operations with their refusals mapped to 75
// and 76, and one command line run through the interpreter as a child.
#include "common/system.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/device_faults.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/runtime.h"

namespace common {

namespace {

constexpr std::string_view kComspecEntry = "COMSPEC=";
constexpr std::string_view kDefaultInterpreter = "\\COMMAND.COM";

// Two decimal digits, zero-padded.
void put_two_digits(std::string& out, int n) {
  out.push_back(static_cast<char>('0' + (n / 10) % 10));
  out.push_back(static_cast<char>('0' + n % 10));
}

enum class DirectoryCall { kMake, kRemove, kChange };

// The one body of the three directory operations.
void directory_call(DirectoryCall call, const Text& name) {
  // The name is copied into a working area (room in the text store, 14
  // when it is full) and handed over as a zero-terminated name, so the
  // system reads it up to its first zero byte.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const Text area = name;
  const std::string_view bytes = area.view().substr(0, area.view().find('\0'));

  host::Host& h = the_host();
  host::Fault fault;
  switch (call) {
    case DirectoryCall::kMake:
      fault = h.make_directory(bytes);
      break;
    case DirectoryCall::kRemove:
      fault = h.remove_directory(bytes);
      break;
    case DirectoryCall::kChange:
      fault = h.change_directory(bytes);
      break;
  }
  if (fault.ok()) {
    return;
  }
  if (is_device_failure(fault)) {
    raise_device_error(fault);
  }
  if (fault.code == host::kDirectoryFull) {
    // No room left for the new directory (no blocks or no entries): the
    // disk is full, which is no missing path.
    raise_error(61);
  }
  raise_error(fault.code == host::kAccessDenied ? 75 : 76);
}

// The value of the first environment entry whose first 8 bytes are
// "COMSPEC=", up to its terminating zero byte; "\COMMAND.COM" without one.
std::string interpreter_path() {
  for (const std::string& entry : the_host().environment()) {
    if (entry.size() >= kComspecEntry.size() &&
        std::string_view(entry).substr(0, kComspecEntry.size()) ==
            kComspecEntry) {
      const std::string value = entry.substr(kComspecEntry.size());
      return value.substr(0, value.find('\0'));
    }
  }
  return std::string(kDefaultInterpreter);
}

// Before the child: the cursor shown where the library has it, and what
// was drawn made visible, so that the child's output follows it. A console
// not placed yet has shown nothing: the cursor is where the screen has it.
void hand_over_screen() {
  const Console& c = runtime().console;
  if (c.redirected || !c.placed) {
    return;
  }
  host::Screen& s = the_host().screen();
  s.move_cursor(c.row, std::min(c.column, c.width));
  s.flush();
}

// After the child: the cursor it left becomes the console's position; one
// below the text area starts a new line, so that later output scrolls the
// text area rather than writing on the last row. A console not placed yet
// reads that position when it is first used, as it would now: a run that
// shows nothing asks the screen nothing.
void take_back_screen() {
  Console& c = runtime().console;
  if (c.redirected || !c.placed) {
    return;
  }
  const host::Position at = the_host().screen().cursor();
  c.row = std::clamp(at.row, 1, c.rows);
  c.column = std::clamp(at.column, 1, c.width);
  if (at.row > kTextAreaBottom) {
    console_new_line();
  }
}

}  // namespace

Text date_text() {
  const host::DateTime now = the_host().now();
  std::string out;
  put_two_digits(out, now.month);
  out.push_back('-');
  put_two_digits(out, now.day);
  out.push_back('-');
  // The year in its own four digits: the century and the year within it
  // for the system's 1980 to 2099, and so on for a host clock before or
  // after them.
  const int year = std::clamp(now.year, 0, 9999);
  put_two_digits(out, year / 100);
  put_two_digits(out, year % 100);
  return Text(out);
}

Text time_text() {
  const host::DateTime now = the_host().now();
  int hours = now.hour;
  int minutes = now.minute;
  int seconds = now.second;
  if (now.hundredths >= 50) {
    ++seconds;
  }
  if (seconds == 60) {
    seconds = 0;
    ++minutes;
  }
  if (minutes == 60) {
    minutes = 0;
    ++hours;  // not wrapped: the last half second of the day is 24:00:00
  }
  std::string out;
  put_two_digits(out, hours);
  out.push_back(':');
  put_two_digits(out, minutes);
  out.push_back(':');
  put_two_digits(out, seconds);
  return Text(out);
}

void make_directory(const Text& name) {
  directory_call(DirectoryCall::kMake, name);
}

void remove_directory(const Text& name) {
  directory_call(DirectoryCall::kRemove, name);
}

void change_directory(const Text& name) {
  directory_call(DirectoryCall::kChange, name);
}

std::unique_ptr<host::DirectoryLock> lock_directories(
    const char* lock_name, std::initializer_list<Text> names) {
  std::vector<std::string> beside;
  for (const Text& name : names) {
    if (const auto full = full_file_name_if_valid(name);
        full && !full->wildcard) {
      beside.push_back(full->name);
    }
  }
  // What was written so far reaches the files before another run may
  // read them.
  flush_gathered();
  auto taken = the_host().lock_directories(lock_name, beside);
  if (!taken.ok()) {
    raise_error(70);
  }
  return std::move(taken.value);
}

Text command_file_name(const Text& name) {
  const auto written = the_host().command_line_name(name.view());
  if (!written) {
    raise_error(64);
  }
  return Text(*written);
}

void check_copy_source(const Text& name, const Text& command) {
  const std::string_view typed = name.view();
  if (command.size() > static_cast<std::size_t>(kCommandLimit)) {
    return;
  }
  if (typed.size() >= 2 && typed[1] == ':' &&
      (typed.size() == 2 || (typed[2] != '\\' && typed[2] != '/')) &&
      !the_host().current_directory(typed[0]).ok()) {
    return;
  }
  const FullName full = full_file_name(name);
  if (full.wildcard) {
    return;
  }
  const host::Fault refused = the_host().copy_source_fault(full.name);
  if (refused.code == host::kFileNotFound) {
    raise_error(53);
  }
  if (refused.code == host::kSharingViolation ||
      refused.code == host::kLockViolation) {
    raise_error(70);
  }
}

void make_copy_ordinary(const Text& name) {
  (void)the_host().make_ordinary(full_file_name(name).name);
}

void run_command(const Text& command) {
  if (command.size() > static_cast<std::size_t>(kCommandLimit)) {
    raise_error(5);
  }
  const std::string tail =
      command.empty() ? std::string() : "/C " + std::string(command.view());
  const std::string path = interpreter_path();

  // The child sees every byte written to the files so far.
  flush_gathered();
  hand_over_screen();
  const host::Fault fault = the_host().run_child_program(path, tail);
  take_back_screen();

  // The child's own success is not asked for; only a failed start counts.
  if (!fault.ok()) {
    raise_error(fault.code == host::kInsufficientMemory ? 7 : 5);
  }
}

}  // namespace common
