// Numbered errors: the table of standard texts, raising an error into the
// program's handler, the retry, the end of a program and `fatal_report`.
#include "common/errors.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "common/console.h"
#include "common/files.h"
#include "common/runtime.h"

namespace common {

namespace {

struct ErrorEntry {
  std::uint16_t number;
  std::string_view text;
};

constexpr std::array kErrorTexts = {
    ErrorEntry{2, "Syntax error"},
    ErrorEntry{5, "Illegal function call"},
    ErrorEntry{6, "Overflow"},
    ErrorEntry{7, "Out of memory"},
    ErrorEntry{9, "Subscript out of range"},
    ErrorEntry{10, "Duplicate definition"},
    ErrorEntry{11, "Division by zero"},
    ErrorEntry{13, "Type mismatch"},
    ErrorEntry{14, "Out of string space"},
    ErrorEntry{16, "String formula too complex"},
    ErrorEntry{19, "Handler ended without retry or end"},
    ErrorEntry{20, "Retry without an error"},
    ErrorEntry{24, "Device timeout"},
    ErrorEntry{25, "Device fault"},
    ErrorEntry{27, "Out of paper"},
    ErrorEntry{40, "Variable required"},
    ErrorEntry{51, "Internal error"},
    ErrorEntry{52, "Bad file name or number"},
    ErrorEntry{53, "File not found"},
    ErrorEntry{54, "Bad file mode"},
    ErrorEntry{55, "File already open"},
    ErrorEntry{57, "Device I/O error"},
    ErrorEntry{58, "File already exists"},
    ErrorEntry{59, "Bad record length"},
    ErrorEntry{61, "Disk full"},
    ErrorEntry{62, "Input past end of file"},
    ErrorEntry{63, "Bad record number"},
    ErrorEntry{64, "Bad file name"},
    ErrorEntry{67, "Too many files"},
    ErrorEntry{68, "Device unavailable"},
    ErrorEntry{69, "Communication-buffer overflow"},
    ErrorEntry{70, "Permission denied"},
    ErrorEntry{71, "Disk not ready"},
    ErrorEntry{72, "Disk-media error"},
    ErrorEntry{73, "Advanced feature unavailable"},
    ErrorEntry{74, "Rename across disks"},
    ErrorEntry{75, "Path/File access error"},
    ErrorEntry{76, "Path not found"},
    ErrorEntry{255, "Unprintable error"},
    ErrorEntry{kStringSpaceCorrupt, "String space corrupt"},
    ErrorEntry{kOutOfStackSpace, "Out of stack space"},
    ErrorEntry{kRuntimeInitialization, "Error during run-time initialization"},
    ErrorEntry{kOutOfMemoryAtStart, "Out of memory"},
    ErrorEntry{kRequiresNewerSystem, "Requires DOS 2.10 or later"},
    ErrorEntry{kMemoryArenaError, "DOS memory-arena error"},
    ErrorEntry{kFarHeapCorrupt, "Far heap corrupt"},
};

// Thrown by `raise_error` for a failure while `fatal_report` closes the
// channels: the report is already written, so the failure is passed over.
struct FailureWhileReporting {};

// The most channels that can be open; closing them all cannot fail more
// often than this.
constexpr int kMostChannels = 255;

// Where `fatal_report` writes: standard output byte for byte; on the
// console, through the screen so that the console keeps its place.
class ReportWriter {
 public:
  explicit ReportWriter(Runtime& rt) : rt_(rt) {}
  void text(std::string_view bytes) {
    if (rt_.console.redirected) {
      rt_.host->write_stdout(bytes);
      return;
    }
    for (const char c : bytes) {
      console_put(static_cast<std::uint8_t>(c));
    }
  }
  void line_end() {
    if (rt_.console.redirected) {
      rt_.host->write_stdout("\r\n");
      return;
    }
    console_new_line();
  }

 private:
  Runtime& rt_;
};

std::string hex4(std::uintptr_t v) {
  std::array<char, 8> buf{};
  std::snprintf(buf.data(), buf.size(), "%04X",
                static_cast<unsigned>(v & 0xFFFFU));
  return std::string(buf.data());
}

// Ends the process: the host is left sane, and the frame returns status 0.
[[noreturn]] void leave() {
  Runtime& rt = runtime();
  rt.errors.ending = true;
  rt.host->finish();
  if (rt.end_step != nullptr) {
    rt.end_step();
  }
  throw ProgramEnd{};
}

[[noreturn]] void report(std::uint16_t number, std::uintptr_t address) {
  Runtime& rt = runtime();
  flush_gathered();
  rt.errors.current = number;
  rt.errors.handler_running = true;  // nothing is trapped from here on
  rt.errors.reporting = true;
  ReportWriter out(rt);
  out.line_end();
  out.text(error_text(number));
  const bool placed = number <= 255 || number == kStringSpaceCorrupt ||
                      number == kOutOfStackSpace;
  if (placed) {
    out.text(" in ");
    out.text("line ");
    if (rt.program.statement_list) {
      out.text(std::to_string(rt.errors.line));
      out.text(" of ");
    } else {
      out.text("No line number in ");
    }
    out.text("module ");
    out.text(rt.program.module_name);
    out.text(" at address ");
    out.text(hex4(address >> 16U) + ":" + hex4(address));
  }
  out.line_end();
  // A channel that fails to close is given up; the others still close.
  for (int attempt = 0; attempt <= kMostChannels; ++attempt) {
    try {
      close_all();
      break;
    } catch (const FailureWhileReporting&) {  // NOLINT(bugprone-empty-catch)
    }
  }
  if (placed && !rt.console.redirected && rt.host->stdin_is_console()) {
    out.line_end();
    out.text("Hit any key to return to system");
    rt.host->screen().flush();
    rt.host->pause_briefly();
    rt.host->discard_keys();
    while (!rt.host->poll_key()) {
    }
    out.line_end();
  }
  leave();
}

}  // namespace

void set_error_trap(ErrorTrap handler) { runtime().errors.handler = handler; }

void set_end_step(EndStep step) { runtime().end_step = step; }

void raise_error(std::uint16_t number) {
  Runtime& rt = runtime();
  const auto address =
      reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));  // NOLINT
  ErrorState& es = rt.errors;
  if (es.reporting) {
    throw FailureWhileReporting{};
  }
  // What the files hold is up to date before a handler or the report acts
  // on the error; a gathered block that fails now raises at its channel's
  // next write-out or close.
  flush_gathered();
  es.current = number;
  if (number > 255 || es.handler == nullptr || es.handler_running) {
    report(number, address);
  }
  es.line = 0;  // every statement of this system has line reference 0
  es.resume_depth = es.statement_depth;
  es.address = address;
  es.handler_running = true;
  es.handler();
  // The handler came to its end without ending or retrying.
  raise_error(19);
}

int error_number() { return runtime().errors.current; }

std::int32_t error_line() {
  return static_cast<std::int32_t>(runtime().errors.line);
}

void resume_retry() {
  ErrorState& es = runtime().errors;
  if (!es.handler_running) {
    raise_error(20);
  }
  es.handler_running = false;
  es.current = 0;
  throw RetryStatement{es.resume_depth};
}

StatementFrame::StatementFrame() : depth_(++runtime().errors.statement_depth) {}

StatementFrame::~StatementFrame() { --runtime().errors.statement_depth; }

void end_program() {
  Runtime& rt = runtime();
  rt.errors.current = 0;
  close_all();
  leave();
}

std::string_view error_text(std::uint16_t number) {
  for (const ErrorEntry& e : kErrorTexts) {
    if (e.number == number) {
      return e.text;
    }
  }
  return "Unprintable error";
}

void fatal_report(std::uint16_t number) {
  report(number, reinterpret_cast<std::uintptr_t>(  // NOLINT
                     __builtin_return_address(0)));
}

}  // namespace common
