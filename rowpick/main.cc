// ROWPICK: prints five numbered lines of a text file around a requested
// line, the requested one highlighted.
#include "common/runtime.h"
#include "host/linux_host.h"
#include "rowpick/main_routine.h"

int main(int argc, char** argv) {
  auto h = host::make_linux_host(argc, argv);
  return common::run_program(*h, common::ProgramInfo{"ROWPICK ", false},
                             &rowpick::main_routine);
}
