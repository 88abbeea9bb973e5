// The one instance of TXTSWAP's program-wide values.
#include "txtswap/state.h"

namespace txtswap {

State& state() {
  static State values;
  return values;
}

}  // namespace txtswap
