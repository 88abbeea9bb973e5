// Numbered errors and the error trap: the program's one handler, raising an
// error (the failing routine stays suspended beneath the handler), retrying
// the failed statement, ending the program, and the report for an error that
// no handler takes. Every program ends with exit status 0.
#ifndef COMMON_ERRORS_H_
#define COMMON_ERRORS_H_

#include <cstdint>
#include <string_view>

namespace common {

// Internal conditions: never handed to a handler, always `fatal_report`.
inline constexpr std::uint16_t kStringSpaceCorrupt = 256;
inline constexpr std::uint16_t kOutOfStackSpace = 257;
// Start-up and memory refusals: reported without a place.
inline constexpr std::uint16_t kRuntimeInitialization = 258;
inline constexpr std::uint16_t kOutOfMemoryAtStart = 259;
inline constexpr std::uint16_t kRequiresNewerSystem = 260;
inline constexpr std::uint16_t kMemoryArenaError = 261;
inline constexpr std::uint16_t kFarHeapCorrupt = 262;

// The program's error handler: no arguments, no result. It leaves through
// `end_program` or `resume_retry`.
using ErrorTrap = void (*)();

// Installs the program's handler; a later call replaces it.
void set_error_trap(ErrorTrap handler);

// Reports a failure: enters the handler on top of the failing routine, or
// gives `fatal_report` when no handler can take it. Never returns.
[[noreturn]] void raise_error(std::uint16_t number);

// The number being handled, 0 when none.
int error_number();
// The line reference of the failed statement: always 0 in this system.
std::int32_t error_line();

// Inside the handler: leaves it and runs the failed statement again.
[[noreturn]] void resume_retry();

// Closes every channel, restores the machine and ends with status 0.
[[noreturn]] void end_program();

// A last step of the program's own, run once as it ends, whichever way,
// after the host has finished (what it held for standard output written
// out, the machine restored): what the program hands on to the one that
// started it. Not run when the program ends at once for want of memory. A
// later call replaces it.
using EndStep = void (*)();
void set_end_step(EndStep step);

// The standard text of an error number ("Unprintable error" when none).
std::string_view error_text(std::uint16_t number);

// The library's own report for an error that no handler takes; ends the
// program with status 0.
[[noreturn]] void fatal_report(std::uint16_t number);

// Thrown by `resume_retry` to reach the statement that failed, the one at
// the given depth of nested statements; caught only by `statement`.
struct RetryStatement {
  int depth = 0;
};
// Thrown to end the program; caught only by `run_main_routine`.
struct ProgramEnd {};

// One running `statement`: while it lives, statements entered are nested
// one deeper. An error raised inside it remembers the innermost depth, so
// that a retry finds that statement and no other (not one the handler runs).
class StatementFrame {
 public:
  StatementFrame();
  ~StatementFrame();
  StatementFrame(const StatementFrame&) = delete;
  StatementFrame& operator=(const StatementFrame&) = delete;
  [[nodiscard]] int depth() const { return depth_; }

 private:
  int depth_;
};

// Marks one statement of a program that keeps a statement list: when the
// handler calls `resume_retry` for an error raised inside it, the statement
// runs again from its start. Arguments the statement reads by reference are
// evaluated anew, so they carry what the handler stored in them.
template <class Body>
void statement(Body&& body) {
  for (;;) {
    const StatementFrame frame;
    try {
      body();
      return;
    } catch (const RetryStatement& retry) {
      if (retry.depth != frame.depth()) {
        throw;  // the retry is for a statement further out
      }
      // The handler asked for this statement again: loop.
    }
  }
}

}  // namespace common

#endif  // COMMON_ERRORS_H_
