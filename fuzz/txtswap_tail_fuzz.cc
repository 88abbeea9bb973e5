// Fuzz target: a whole TXTSWAP run for any command tail, with a target and
// a copy made as the interpreter would. The first byte picks the console
// (bit 0: on the screen, with a key for every wait) and whether a copy from
// an earlier run lies in the directory (bit 1); the rest is the tail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/files.h"
#include "fuzz/fuzz_support.h"
#include "txtswap/main_routine.h"
#include "txtswap/program_values.h"

namespace {

constexpr std::string_view kCopyCommand = "/C COPY ";
const std::string kLogin =
    "net use \\\\myserver\\apps\r\n\r\nECHO off\n\r  \r\nend";

// The number the error report was entered with in the last run; 0 when
// the run ended normally.
int last_error = 0;

void reset_values() {
  last_error = txtswap::values().error_number;
  txtswap::values() = txtswap::ProgramValues{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) {
    return 0;
  }
  host::MemoryHost host;
  host.set_current("WORK");
  host.add_file("C:\\WORK\\LOGIN.BAT", kLogin);
  host.add_file("C:\\WORK\\RO.TXT", "a\r\n", true);
  if ((data[0] & 2U) != 0) {
    host.add_file("C:\\WORK\\~TXTSWAP.TMP", "old copy\r\n");
  }
  // The interpreter's copy: an exact copy of the target when it exists,
  // found under its full name as the interpreter finds it.
  host.on_run = [&host](std::string_view, std::string_view tail) {
    if (tail.substr(0, kCopyCommand.size()) == kCopyCommand) {
      const common::FullName target =
          common::full_file_name(txtswap::values().file_name);
      if (!target.wildcard) {
        if (auto bytes = host.file(target.name)) {
          host.add_file("C:\\WORK\\~TXTSWAP.TMP", *bytes);
        }
      }
    }
    return host::Fault{};
  };
  const bool screen = (data[0] & 1U) != 0;
  fuzz::run_tail(host, data, size, 1, screen, &txtswap::main_routine,
                 fuzz::RunSetup{.program = txtswap::kProgram,
                                .reset_values = &reset_values});
  // Nothing is lost: a target that changed was either rewritten by a run
  // that ended normally, or its whole text is still in the copy.
  if (host.file("C:\\WORK\\LOGIN.BAT") != kLogin) {
    fuzz::require(
        host.output().empty() || host.file("C:\\WORK\\~TXTSWAP.TMP") == kLogin,
        "the target changed, the run failed, and no copy holds it");
  }
  return 0;
}
