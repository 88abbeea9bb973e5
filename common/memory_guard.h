// Running out of memory as a numbered error: a reserve taken before the
// program starts and given back at the first allocation that fails, so
// that the report can still be made. The failure becomes error 7 through
// the program's handler ("Out of memory" at start, before there is one);
// when even the report runs out, the program ends at once with status 0.
#ifndef COMMON_MEMORY_GUARD_H_
#define COMMON_MEMORY_GUARD_H_

namespace common {

// While it lives, a failed allocation calls `out_of_memory`. Not copyable;
// one per program, around everything the program does.
class MemoryGuard {
 public:
  MemoryGuard();
  ~MemoryGuard();
  MemoryGuard(const MemoryGuard&) = delete;
  MemoryGuard& operator=(const MemoryGuard&) = delete;
  // False when not even the reserve could be taken: nothing can be done or
  // reported, and the program ends with status 0 at once.
  [[nodiscard]] bool held() const { return held_; }

 private:
  bool held_ = false;
};

// What a failed allocation does: gives the reserve back, then, with no
// program running yet, throws std::bad_alloc; in a running program raises
// error 7 (the start-up refusal before a handler is installed); while the
// report is written or the program ends, or with the reserve already
// spent there, ends the program at once through the host.
void out_of_memory();

}  // namespace common

#endif  // COMMON_MEMORY_GUARD_H_
