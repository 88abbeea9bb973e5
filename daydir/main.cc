// DAYDIR: makes or removes a directory in the current directory named after
// today's date.
#include "common/runtime.h"
#include "daydir/main_routine.h"
#include "host/real_host.h"

int main(int argc, char** argv) {
  auto h = host::make_real_host(argc, argv);
  return common::run_program(*h, common::ProgramInfo{"DAYDIR  ", true},
                             &daydir::main_routine);
}
