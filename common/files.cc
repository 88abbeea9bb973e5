// The channel table and closing: finding an open channel, writing out an
// output buffer, and closing one channel or all of them.
#include "common/files.h"

#include <span>

#include "common/channel_table.h"
#include "common/device_faults.h"
#include "common/errors.h"
#include "common/runtime.h"

namespace common {

namespace {

// A failed write-out closes the channel; the bytes not written are lost.
[[noreturn]] void fail_write_out(Channel& channel, const host::Fault& fault,
                                 int error) {
  const int number = channel.number;
  const bool device = channel.device;
  the_host().close(channel.handle);
  forget_channel(number);
  if (error != 0) {
    raise_error(static_cast<std::uint16_t>(error));
  }
  raise_transfer_error(fault, device);
}

}  // namespace

Channel* find_channel(int number) {
  if (number < kFirstChannel || number > kLastChannel) {
    return nullptr;
  }
  auto& slot = runtime().channels.open[static_cast<std::size_t>(number)];
  return slot ? &*slot : nullptr;
}

Channel& open_channel(int number) {
  Channel* channel = find_channel(number);
  if (channel == nullptr) {
    raise_error(52);
  }
  return *channel;
}

void forget_channel(int number) {
  runtime().channels.open.at(static_cast<std::size_t>(number)).reset();
}

void raise_transfer_error(const host::Fault& fault, bool device) {
  if (is_device_failure(fault)) {
    raise_device_error(fault);
  }
  if (device) {
    raise_error(57);
  }
  raise_error(is_sharing_violation(fault) ? 70 : 75);
}

void write_out(Channel& channel) {
  host::Host& host = the_host();
  if (channel.empty_pending) {
    // The file opened by `open_output` is emptied only now.
    const host::Fault cut = host.truncate(channel.handle);
    if (!cut.ok()) {
      fail_write_out(channel, cut, 0);
    }
    channel.empty_pending = false;
  }
  if (channel.fill == 0) {
    return;
  }
  const auto written = host.write(
      channel.handle, std::span(channel.buffer.data(), channel.fill));
  if (!written.ok()) {
    fail_write_out(channel, written.fault, 0);
  }
  if (written.value < channel.fill) {
    fail_write_out(channel, {}, channel.device ? 57 : 61);
  }
  channel.fill = 0;
}

void close_channel(int number) {
  Channel* channel = find_channel(number);
  if (channel == nullptr) {
    return;
  }
  if (channel->mode != ChannelMode::kInput) {
    write_out(*channel);
  }
  const bool device = channel->device;
  const host::Fault closed = the_host().close(channel->handle);
  forget_channel(number);
  if (!closed.ok()) {
    raise_transfer_error(closed, device);
  }
}

void close_all() {
  for (int number = kFirstChannel; number <= kLastChannel; ++number) {
    close_channel(number);
  }
}

}  // namespace common
