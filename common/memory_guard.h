// Running out of memory as a numbered error: room for the whole run taken
// before the program starts, and a reserve given back at the first
// allocation that fails all the same, so that the report can still be
// made. The failure becomes error 7 through the program's handler ("Out of
// memory" at start, before there is one); when even the report runs out,
// the program ends at once with status 0 and the start-up report's words.
#ifndef COMMON_MEMORY_GUARD_H_
#define COMMON_MEMORY_GUARD_H_

#include <string_view>

namespace common {

// The report for too little memory at start, as `fatal_report` writes it
// on standard output: written from here when there is no memory to make it.
inline constexpr std::string_view kOutOfMemoryWords = "\r\nOut of memory\r\n";

// While it lives, a failed allocation calls `out_of_memory`. Not copyable;
// one per program, around everything the program does.
class MemoryGuard {
 public:
  MemoryGuard();
  ~MemoryGuard();
  MemoryGuard(const MemoryGuard&) = delete;
  MemoryGuard& operator=(const MemoryGuard&) = delete;
  // False when the room for the run or the reserve could not be taken: the
  // program does not start; it writes `kOutOfMemoryWords` and ends with
  // status 0.
  [[nodiscard]] bool held() const { return held_; }

 private:
  bool held_ = false;
};

// What a failed allocation does: gives the reserve back, then, with no
// program running yet, throws std::bad_alloc; in a running program raises
// error 7 (the start-up refusal before a handler is installed); while the
// report is written or the program ends, or with the reserve already
// spent there, ends the program at once through the host with
// `kOutOfMemoryWords`.
void out_of_memory();

}  // namespace common

#endif  // COMMON_MEMORY_GUARD_H_
