// DAYDIR: makes or removes a directory in the current directory named after
// today's date.
#include "common/runtime.h"
#include "daydir/main_routine.h"
#include "daydir/program_values.h"
#include "host/native_host.h"

int main(int argc, char** argv) {
  return common::run_on_native_host(&host::make_native_host, argc, argv,
                                    daydir::kProgram, &daydir::main_routine);
}
