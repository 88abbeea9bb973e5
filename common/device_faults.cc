// The mapping of device failures to numbered errors, shared by the file
// channels and the directory operations.
#include "common/device_faults.h"

#include "common/errors.h"

namespace common {

std::uint16_t device_error(const host::Fault& fault) {
  using host::Critical;
  if (fault.code == host::kSharingViolation ||
      fault.code == host::kLockViolation) {
    return 70;
  }
  switch (fault.critical) {
    case Critical::kWriteProtected:
      return 70;
    case Critical::kUnknownUnit:
      return 68;
    case Critical::kOutOfPaper:
      return 27;
    case Critical::kWriteFault:
      return 25;
    case Critical::kNotReady:
      return fault.on_device ? 24 : 71;
    case Critical::kUnknownMedia:
      return fault.on_device ? 57 : 72;
    case Critical::kNone:
    case Critical::kOther:
      break;
  }
  return 57;
}

void raise_device_error(const host::Fault& fault) {
  raise_error(device_error(fault));
}

}  // namespace common
