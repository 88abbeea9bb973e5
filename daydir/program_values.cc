// The one instance of DAYDIR's program-wide values.
#include "daydir/program_values.h"

namespace daydir {

ProgramValues& values() {
  // Made on first use, after the runtime, so that its texts are given back
  // to the text store before the runtime goes.
  static ProgramValues instance;
  return instance;
}

}  // namespace daydir
