// ROWPICK: prints five numbered lines of a text file around a requested
// line, the requested one highlighted.
#include "common/runtime.h"
#include "host/native_host.h"
#include "rowpick/main_routine.h"
#include "rowpick/program_values.h"

int main(int argc, char** argv) {
  return common::run_on_native_host(&host::make_native_host, argc, argv,
                                    rowpick::kProgram, &rowpick::main_routine);
}
