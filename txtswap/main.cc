// TXTSWAP: rewrites a text file in place, replacing a find text case-blind
// or removing its empty lines. The program runs on the real host.
#include "common/runtime.h"
#include "host/native_host.h"
#include "txtswap/main_routine.h"
#include "txtswap/program_values.h"

int main(int argc, char** argv) {
  return common::run_on_native_host(&host::make_native_host, argc, argv,
                                    txtswap::kProgram, &txtswap::main_routine);
}
