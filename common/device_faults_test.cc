// The mapping of device failures to numbered errors.
#include "common/device_faults.h"

#include <gtest/gtest.h>

namespace common {
namespace {

using host::Critical;
using host::Fault;

TEST(DeviceFaults, EachKindHasItsNumber) {
  struct Case {
    Fault fault;
    std::uint16_t error = 0;
  };
  // Not ready and unknown media come twice because the device flag picks the number: 71 or 24, 72
  // or 57. The last row's kind alone would give 71, so its 70 shows that the sharing code is
  // tested first.
  const Case cases[] = {
      {Fault::Crit(Critical::kWriteProtected), 70},
      {Fault::Crit(Critical::kUnknownUnit), 68},
      {Fault::Crit(Critical::kOutOfPaper, true), 27},
      {Fault::Crit(Critical::kWriteFault, true), 25},
      {Fault::Crit(Critical::kNotReady), 71},
      {Fault::Crit(Critical::kNotReady, true), 24},
      {Fault::Crit(Critical::kUnknownMedia), 72},
      {Fault::Crit(Critical::kUnknownMedia, true), 57},
      {Fault::Crit(Critical::kOther), 57},
      {Fault{host::kSharingViolation, Critical::kNotReady, false}, 70},
  };
  for (const Case& c : cases) {
    // A mismatch does not stop the loop, so the kind and device flag are printed to tell which row
    // failed.
    EXPECT_EQ(device_error(c.fault), c.error)
        << static_cast<int>(c.fault.critical) << " device "
        << c.fault.on_device;
  }
}

}  // namespace
}  // namespace common
