// The channel table and closing: finding an open channel, writing out an
// output buffer (gathered into bigger blocks for a disk file), and closing
// one channel or all of them.
#include "common/files.h"

#include <cstring>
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

namespace {

// Hands the gathered write-outs to the system; the bytes of the 512-byte
// buffer move to the start. The failure comes back (nothing on success);
// the channel is left as it is then.
std::optional<std::pair<host::Fault, int>> send_gathered(Channel& channel) {
  if (channel.gathered == 0) {
    return std::nullopt;
  }
  const auto written = the_host().write(
      channel.handle, std::span(channel.buffer.data(), channel.gathered));
  if (!written.ok()) {
    return std::pair(written.fault, 0);
  }
  if (written.value < channel.gathered) {
    return std::pair(host::Fault{}, channel.device ? 57 : 61);
  }
  std::memmove(channel.buffer.data(), channel.window(), channel.fill);
  channel.gathered = 0;
  return std::nullopt;
}

// A failure kept from a gathered block handed on earlier closes the
// channel now, with its error.
void raise_kept_failure(Channel& channel) {
  if (channel.failed) {
    const auto [fault, error] = *channel.failed;
    fail_write_out(channel, fault, error);
  }
}

}  // namespace

void ChannelBuffer::grow(std::size_t n, std::size_t keep) {
  if (n <= size_) {
    return;
  }
  auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(n);
  if (keep > 0) {
    std::memcpy(bigger.get(), bytes_.get(), keep);
  }
  bytes_ = std::move(bigger);
  size_ = n;
}

void write_out(Channel& channel) {
  raise_kept_failure(channel);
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
  if (channel.device || !channel.written_out) {
    // A device takes each write-out as it comes; so does a file for its
    // first one, which shows at once whether the file can be written.
    const auto written =
        host.write(channel.handle, std::span(channel.window(), channel.fill));
    if (!written.ok()) {
      fail_write_out(channel, written.fault, 0);
    }
    if (written.value < channel.fill) {
      fail_write_out(channel, {}, channel.device ? 57 : 61);
    }
    channel.fill = 0;
    channel.written_out = true;
    return;
  }
  // Later write-outs of a disk file are gathered into one block.
  channel.gathered += channel.fill;
  channel.fill = 0;
  if (channel.gathered + kChannelBuffer > kGatherBlock) {
    if (const auto failure = send_gathered(channel)) {
      fail_write_out(channel, failure->first, failure->second);
    }
  } else {
    channel.buffer.grow(kGatherBlock, channel.gathered);
  }
}

void flush_gathered() {
  for (auto& slot : runtime().channels.open) {
    if (slot && slot->mode != ChannelMode::kInput && !slot->failed) {
      slot->failed = send_gathered(*slot);
    }
  }
}

void close_channel(int number) {
  Channel* channel = find_channel(number);
  if (channel == nullptr) {
    return;
  }
  if (channel->mode != ChannelMode::kInput) {
    write_out(*channel);
    if (const auto failure = send_gathered(*channel)) {
      fail_write_out(*channel, failure->first, failure->second);
    }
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
