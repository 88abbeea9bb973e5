// What the channel operations share: finding a channel by number, taking it
// out of the table, the write-out of an output buffer, and the numbered
// errors for the system's refusals of reads, writes and closes.
#ifndef COMMON_CHANNEL_TABLE_H_
#define COMMON_CHANNEL_TABLE_H_

#include "common/files.h"
#include "host/host.h"

namespace common {

// The open channel with this number, or nullptr (also for a number outside
// 1 to 255).
Channel* find_channel(int number);
// The open channel with this number; error 52 when there is none.
Channel& open_channel(int number);
// Frees the channel's number; the handle is not touched.
void forget_channel(int number);

// Writes the buffer out (cutting an `open_output` file at its first
// write-out). A refused or short write closes the channel and raises 70,
// 75, 61 or 57.
void write_out(Channel& channel);

// The error for a refused read, write-out or close: a device failure by its
// table, 57 on a device, 70 for a sharing or lock violation, else 75.
[[noreturn]] void raise_transfer_error(const host::Fault& fault, bool device);

inline bool is_sharing_violation(const host::Fault& fault) {
  return fault.code == host::kSharingViolation ||
         fault.code == host::kLockViolation;
}

}  // namespace common

#endif  // COMMON_CHANNEL_TABLE_H_
