// The one instance of TXTSWAP's program-wide values.
#include "txtswap/program_values.h"

namespace txtswap {

ProgramValues& values() {
  static ProgramValues instance;
  return instance;
}

}  // namespace txtswap
