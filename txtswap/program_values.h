// The program-wide values of TXTSWAP, in one place: the command tail taken
// apart into file name, find text and replacement text, and the values the
// error report works with. They live for the run.
#ifndef TXTSWAP_PROGRAM_VALUES_H_
#define TXTSWAP_PROGRAM_VALUES_H_

#include <cstdint>
#include <optional>
#include <string>

#include "common/runtime.h"
#include "common/text.h"

namespace txtswap {

// The program as the runtime names it: "TXTSWAP " is the module in the
// report of an untrapped error; it never resumes, so it keeps no statement
// list.
inline constexpr common::ProgramInfo kProgram{"TXTSWAP ", false};

// The copy of the target, always in the current directory, whatever
// directory the target lies in.
inline constexpr const char* kCopyName = "~txtswap.tmp";
// The lock folder of the turn on the copy and the target, made beside each
// while a run copies and rewrites. Upper case, as every build makes it, so
// that it is one file on every disk.
inline constexpr const char* kLockName = "~TXTSWAP.LCK";

// The mark beside the copy while the target is rewritten: it names the
// target, and tells a later run that the copy may hold its only whole text.
inline constexpr const char* kMarkName = "~txtswap.mrk";

// The channels of the rewrite: the copy is read on 1, the target written
// on 2.
inline constexpr int kCopyChannel = 1;
inline constexpr int kTargetChannel = 2;

// How far the rewrite has come, for the error report: no mark; the mark
// set (or being written) and the target not yet opened, so whole; the
// target opened for the rewrite.
enum class Rewrite : std::uint8_t { kNotBegun, kMarked, kUnderWay };

struct ProgramValues {
  // The command tail without leading and trailing blanks (upper case).
  common::Text tail;
  // Position of the first blank in the tail, 0 when there is none.
  int first_blank = 0;
  // Position of the first blank after the first blank, 0 when none.
  int second_blank = 0;
  // Everything before the first blank; empty until it is taken.
  common::Text file_name;
  // The bytes between the first and the second blank; may be empty.
  common::Text find_text;
  // Everything after the second blank, blanks included.
  common::Text replacement_text;
  // What the error report read on entry, and its first line.
  int error_number = 0;
  common::Text message;
  // The rewrite's progress, and the mark's full name once it is set.
  Rewrite rewrite = Rewrite::kNotBegun;
  std::string mark_full_name;
  // True while the host guards the rewrite (and deletes the mark at its
  // end).
  bool guarded = false;
  // The target a mark names, when an old copy holding its only whole text
  // refuses the run (error 58).
  std::optional<std::string> marked_target;
};

// The values of the running program.
ProgramValues& values();

}  // namespace txtswap

#endif  // TXTSWAP_PROGRAM_VALUES_H_
