// The one instance of ROWPICK's program-wide values.
#include "rowpick/program_values.h"

namespace rowpick {

ProgramValues& values() {
  // Made on first use, after the runtime, so that its texts are given back
  // to the text store before the runtime goes.
  static ProgramValues instance;
  return instance;
}

}  // namespace rowpick
