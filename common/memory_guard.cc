// The memory reserve and the handler of failed allocations.
#include "common/memory_guard.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#include "common/errors.h"
#include "common/heap_tuning.h"
#include "common/runtime.h"

namespace common {

namespace {

// Room for the whole of a run: the blocks of two channels, a full text
// store and what the host and the console hold. It is taken before the
// program starts and given back to the heap at once, where it stays for
// the run, so that a run that starts has the memory to finish.
constexpr std::size_t kWorkingRoom = std::size_t{768} * 1024;
// Room for the handler, the report and the terminal after memory has run
// out all the same. It is address space only: its pages are never touched.
constexpr std::size_t kReserveBytes = std::size_t{256} * 1024;

struct GiveBack {
  void operator()(void* p) const { std::free(p); }  // NOLINT(*-no-malloc)
};

struct MemoryState {
  std::unique_ptr<void, GiveBack> reserve;
  std::new_handler before = nullptr;
};

MemoryState& memory_state() {
  static MemoryState state;
  return state;
}

}  // namespace

MemoryGuard::MemoryGuard() {
  // The reserve and the blocks of the channels come from the heap.
  tune_heap();
  // Both are taken without operator new: with this little memory there
  // may be no room to throw even its exception. The working room is taken
  // first, so that the reserve lies above it and keeps the heap from
  // giving it back to the system.
  const std::unique_ptr<void, GiveBack> room(
      std::malloc(kWorkingRoom));  // NOLINT(*-no-malloc)
  if (!room) {
    return;
  }
  MemoryState& m = memory_state();
  m.reserve.reset(std::malloc(kReserveBytes));  // NOLINT(*-no-malloc)
  if (m.reserve) {
    m.before = std::set_new_handler(&out_of_memory);
    held_ = true;
  }
}

MemoryGuard::~MemoryGuard() {
  if (held_) {
    MemoryState& m = memory_state();
    std::set_new_handler(m.before);
    m.reserve.reset();
  }
}

void out_of_memory() {
  MemoryState& m = memory_state();
  const bool had_reserve = m.reserve != nullptr;
  m.reserve.reset();
  Runtime& rt = runtime();
  if (rt.host == nullptr) {
    throw std::bad_alloc();  // no program yet: its frame says so
  }
  if (!had_reserve || rt.errors.reporting || rt.errors.ending) {
    // Nothing is left to report with, or the report or the end is already
    // under way: the start-up report's words, from no memory at all, say
    // why the program ends.
    rt.host->end_now(kOutOfMemoryWords);
  }
  raise_error(rt.errors.handler == nullptr ? kOutOfMemoryAtStart : 7);
}

}  // namespace common
