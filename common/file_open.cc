// Opening a channel for input, output or append: the checks of name and
// number, the open through the system with its refusals turned into
// numbered errors, and the search for the end of the text before appending.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "common/channel_table.h"
#include "common/device_faults.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/runtime.h"

namespace common {

namespace {

// A disk file is read in blocks of this size: fewer calls into the system
// for long files, the same lines for the program.
constexpr std::size_t kInputBlock = std::size_t{256} * 1024;
// Only this stretch at the end of a file is searched for a Ctrl-Z.
constexpr std::int64_t kAppendSearch = 128;
constexpr std::uint8_t kCtrlZ = 26;

using host::Fault;
using host::Handle;
using host::OpenMode;

bool is_access_denied(const Fault& f) {
  return f.code == host::kAccessDenied || is_sharing_violation(f);
}

// The error for an open refused as access denied.
std::uint16_t denied_error(const Fault& f) {
  return is_sharing_violation(f) ? 70 : 75;
}

[[noreturn]] void raise_device_or(const Fault& f, std::uint16_t error) {
  if (is_device_failure(f)) {
    raise_device_error(f);
  }
  raise_error(error);
}

// An open refused for another reason than a missing file: path not found,
// access denied, or a device error or `other`.
[[noreturn]] void raise_refused_open(const Fault& f, std::uint16_t other) {
  if (f.code == host::kPathNotFound) {
    raise_error(76);
  }
  if (is_access_denied(f)) {
    raise_error(denied_error(f));
  }
  raise_device_or(f, other);
}

// Creating the file for output or append; the refusals of a creation,
// `other` for those not named (67 for output, 75 for append). A file made
// for appending is opened as it is when another program has made it in the
// meantime, never emptied.
Handle create(const std::string& name, std::uint16_t other,
              bool keep_existing = false) {
  const auto made = keep_existing ? the_host().open_or_create_file(name)
                                  : the_host().create_file(name);
  if (made.ok()) {
    return made.value;
  }
  const Fault& f = made.fault;
  switch (f.code) {
    case host::kDirectoryFull:
      raise_error(67);
    case host::kFileNotFound:
      raise_error(53);
    case host::kPathNotFound:
      raise_error(76);
    case host::kAccessDenied:
      raise_error(75);
    case host::kSharingViolation:
    case host::kLockViolation:
      raise_error(70);
    default:
      raise_device_or(f, other);
  }
}

Handle open_for_input(const std::string& name) {
  const auto opened = the_host().open_file(name, OpenMode::kRead);
  if (opened.ok()) {
    return opened.value;
  }
  if (opened.fault.code == host::kFileNotFound) {
    raise_error(53);
  }
  raise_refused_open(opened.fault, 53);
}

// The file for output: one there is opened as it is, and emptied at its
// first write-out; a missing one is made, empty (`made`).
Handle open_for_output(const std::string& name, bool& made) {
  const auto opened = the_host().open_file(name, OpenMode::kWrite);
  if (opened.ok()) {
    return opened.value;
  }
  if (opened.fault.code == host::kFileNotFound) {
    made = true;
    return create(name, 67);
  }
  raise_refused_open(opened.fault, 67);
}

Handle open_for_append(const std::string& name) {
  host::Host& host = the_host();
  const auto opened = host.open_file(name, OpenMode::kReadWrite);
  if (opened.ok()) {
    return opened.value;
  }
  const Fault& f = opened.fault;
  if (f.code == host::kFileNotFound) {
    // Programs appending at once may find the file missing together: none
    // empties what another has made and written meanwhile.
    return create(name, 75, true);
  }
  if (f.code == host::kPathNotFound) {
    raise_error(76);
  }
  if (!is_access_denied(f)) {
    raise_device_or(f, 75);
  }
  // Denied for reading and writing: a file that can be written but not
  // read is still refused, as access denied.
  const auto retried = host.open_file(name, OpenMode::kWrite);
  if (retried.ok()) {
    host.close(retried.value);
    raise_error(75);
  }
  if (is_access_denied(retried.fault)) {
    raise_error(denied_error(retried.fault));
  }
  raise_device_or(retried.fault, 75);
}

// Runs `step` on a freshly opened handle; if it raises, the handle is
// closed first, so that a failed open leaves nothing behind.
class PendingHandle {
 public:
  explicit PendingHandle(Handle h) : handle_(h) {}
  PendingHandle(const PendingHandle&) = delete;
  PendingHandle& operator=(const PendingHandle&) = delete;
  ~PendingHandle() {
    if (handle_) {
      the_host().close(*handle_);
    }
  }
  [[nodiscard]] Handle get() const { return *handle_; }
  // Closes the handle now (before an error is raised).
  void close() {
    the_host().close(*handle_);
    handle_.reset();
  }
  Handle release() {
    const Handle h = *handle_;
    handle_.reset();
    return h;
  }

 private:
  std::optional<Handle> handle_;
};

std::int64_t position(PendingHandle& file, std::int64_t offset,
                      host::Whence whence) {
  const auto moved = the_host().seek(file.get(), offset, whence);
  if (!moved.ok()) {
    file.close();
    raise_device_or(moved.fault, 63);
  }
  return moved.value;
}

void append_at_end(PendingHandle& file, bool device) {
  if (device) {
    return;
  }
  const host::Fault f = the_host().append_writes(file.get());
  if (!f.ok()) {
    file.close();
    raise_device_or(f, 63);
  }
}

// Places the handle where the existing text ends: at the first Ctrl-Z of
// the last 128 bytes, or at the end of the file. The file is not cut
// there: bytes after the Ctrl-Z that the new lines do not cover stay.
// When the text ends with the file, every write goes to the end of the file
// as it is when the write is made, so that runs appending to one file at
// once each add their lines after the others' and none is overwritten.
void find_text_end(PendingHandle& file, bool device) {
  const std::int64_t size = position(file, 0, host::Whence::kEnd);
  if (size == 0) {
    append_at_end(file, device);
    return;
  }
  const std::int64_t start = std::max<std::int64_t>(0, size - kAppendSearch);
  position(file, start, host::Whence::kStart);
  std::array<std::uint8_t, kAppendSearch> tail{};
  const auto got = the_host().read(
      file.get(),
      std::span(tail.data(), static_cast<std::size_t>(size - start)));
  if (!got.ok()) {
    file.close();
    raise_transfer_error(got.fault, device);
  }
  const std::uint8_t* begin = tail.data();
  const std::uint8_t* end = begin + got.value;
  const std::uint8_t* ctrl_z = std::find(begin, end, kCtrlZ);
  if (ctrl_z == end) {
    append_at_end(file, device);
    return;
  }
  position(file, start + (ctrl_z - begin), host::Whence::kStart);
}

void open_channel_on(const Text& name, int number, ChannelMode mode) {
  if (name.empty()) {
    raise_error(52);
  }
  const FullName full = full_file_name(name);
  if (full.wildcard) {
    raise_error(64);
  }
  if (number < kFirstChannel || number > kLastChannel) {
    raise_error(52);
  }
  if (find_channel(number) != nullptr) {
    raise_error(55);
  }
  if (mode != ChannelMode::kInput) {
    for (const auto& other : runtime().channels.open) {
      if (other && other->full_name == full.name) {
        raise_error(55);
      }
    }
  }

  // A file being written may be the one opened here: what was written to it
  // reaches the system first.
  flush_gathered();
  Handle opened = -1;
  bool made = false;
  switch (mode) {
    case ChannelMode::kInput:
      opened = open_for_input(full.name);
      break;
    case ChannelMode::kOutput:
      opened = open_for_output(full.name, made);
      break;
    case ChannelMode::kAppend:
      opened = open_for_append(full.name);
      break;
  }
  PendingHandle file(opened);
  const bool device = the_host().is_device(file.get());
  if (mode == ChannelMode::kAppend) {
    find_text_end(file, device);
  }

  Channel channel;
  channel.number = number;
  channel.mode = mode;
  channel.full_name = full.name;
  channel.device = device;
  channel.buffer.resize(mode == ChannelMode::kInput && !device
                            ? kInputBlock
                            : static_cast<std::size_t>(kChannelBuffer));
  channel.more_data = mode == ChannelMode::kInput;
  // A file just made is empty already: there is nothing to cut.
  channel.empty_pending = mode == ChannelMode::kOutput && !made;
  channel.handle = file.release();
  runtime().channels.open.at(static_cast<std::size_t>(number)) =
      std::move(channel);
}

}  // namespace

void open_input(const Text& name, int number) {
  open_channel_on(name, number, ChannelMode::kInput);
}

void open_output(const Text& name, int number) {
  open_channel_on(name, number, ChannelMode::kOutput);
}

void open_append(const Text& name, int number) {
  open_channel_on(name, number, ChannelMode::kAppend);
}

}  // namespace common
