// Running one fuzz input as a program run on the in-memory host, and the
// checks that the run left nothing behind.
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/text.h"

namespace fuzz {

namespace {
// A view, not a copy: the caller's bytes must outlive the routine that reads them through input().
// It keeps pointing at them after the run, until the next run replaces it.
std::string_view current_input;
}  // namespace

std::string_view input() { return current_input; }

void require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
  }
}

void run(host::MemoryHost& host, std::string_view bytes, void (*routine)(),
         const RunSetup& setup) {
  if (setup.redirect) {
    host.set_redirected(true, true);
  }
  current_input = bytes;
  const std::size_t store_before = common::text_store_used();
  common::run_main_routine(host, setup.program, routine);
  if (setup.reset_values != nullptr) {
    setup.reset_values();
  }
  require(host.open_handles() == 0, "a handle is still open after the run");
  require(host.finished() == 1, "the run did not end exactly once");
  require(common::text_store_used() == store_before,
          "the text store does not hold what it held before the run");
}

void run_tail(host::MemoryHost& host, const std::uint8_t* data,
              std::size_t size, std::size_t tail_from, bool screen,
              void (*routine)(), RunSetup setup) {
  if (screen) {
    host.set_redirected(false, false);
    host.queue_key("x");
    host.queue_late_key("x");
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data),  // NOLINT
                               size);
  // `tail_from` may equal the size, which gives an empty tail, but must not exceed it, because
  // substr would throw. input() still returns the bytes before the tail as well.
  host.set_tail(std::string(bytes.substr(tail_from)));
  // Replaces whatever the caller set. With the default of true, run() would redirect the host
  // again and undo the screen chosen above.
  setup.redirect = !screen;
  run(host, bytes, routine, setup);
}

}  // namespace fuzz
