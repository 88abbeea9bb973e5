// The real host over Linux (placeholder until the Linux host lands).
#include "host/linux_host.h"

#include <cstdlib>

namespace host {

std::unique_ptr<Host> make_linux_host(int /*argc*/, char** /*argv*/) {
  std::abort();
}

}  // namespace host
