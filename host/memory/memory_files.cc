// The open files of the in-memory host: opens and creations checked against
// the disk, and the calls through a handle on the bytes of its entry.
#include "host/memory/memory_files.h"

#include <algorithm>

#include "dos/dos_names.h"

namespace host {

bool MemoryFiles::held_open(const std::string& full) const {
  return std::any_of(handles_.begin(), handles_.end(), [&](const auto& h) {
    return !h.second.device && h.second.path == full;
  });
}

Result<Handle> MemoryFiles::open_file(std::string_view path, OpenMode mode) {
  const auto r = faults_.for_call(Call::kOpen, names_.resolve(path), mode);
  if (!r.ok()) {
    return {-1, r.fault};
  }
  const bool device = dos::is_null_device(MemoryDisk::last_component(r.value));
  if (const Fault place = disk_.file_place(r.value, device); !place.ok()) {
    return {-1, place};
  }
  if (!device) {
    FileData* const file = disk_.find_file(r.value);
    if (file == nullptr) {
      return {-1, Fault::Code(kFileNotFound)};
    }
    if (mode != OpenMode::kRead) {
      if (file->read_only || held_open(r.value)) {
        return {-1, Fault::Code(kAccessDenied)};
      }
      if (disk_.write_protected()) {
        return {-1, Fault::Crit(Critical::kWriteProtected)};
      }
    }
  }
  const Handle h = next_handle_++;
  handles_[h] = OpenFile{r.value, 0, mode, device};
  return {h, {}};
}

Result<Handle> MemoryFiles::create_file(std::string_view path) {
  const auto r = faults_.for_call(Call::kCreate, names_.resolve(path));
  if (!r.ok()) {
    return {-1, r.fault};
  }
  const bool device = dos::is_null_device(MemoryDisk::last_component(r.value));
  if (const Fault place = disk_.file_place(r.value, device); !place.ok()) {
    return {-1, place};
  }
  if (!device) {
    FileData* const file = disk_.find_file(r.value);
    if (file != nullptr && (file->read_only || held_open(r.value))) {
      return {-1, Fault::Code(kAccessDenied)};
    }
    if (file == nullptr &&
        !dos::dos_name_of(MemoryDisk::last_component(r.value))) {
      return {-1, Fault::Code(kPathNotFound)};
    }
    if (disk_.write_protected()) {
      return {-1, Fault::Crit(Critical::kWriteProtected)};
    }
    if (file != nullptr) {
      disk_.free_bytes(file->bytes.size());
    } else if (const Fault room = disk_.take_entry(); !room.ok()) {
      return {-1, room};
    }
    disk_.file_at(r.value) = FileData{};
  }
  const Handle h = next_handle_++;
  handles_[h] = OpenFile{r.value, 0, OpenMode::kReadWrite, device};
  return {h, {}};
}

Result<Handle> MemoryFiles::open_or_create_file(std::string_view path) {
  const auto r = faults_.for_call(Call::kCreate, names_.resolve(path));
  if (!r.ok()) {
    return {-1, r.fault};
  }
  if (!dos::is_null_device(MemoryDisk::last_component(r.value)) &&
      disk_.has_file(r.value)) {
    return open_file(path, OpenMode::kReadWrite);
  }
  return create_file(path);
}

Result<std::size_t> MemoryFiles::read(Handle h, std::span<std::uint8_t> buf) {
  const auto it = handles_.find(h);
  if (it == handles_.end()) {
    return {0, Fault::Code(kInvalidHandle)};
  }
  OpenFile& of = it->second;
  if (auto f = faults_.injected(Call::kRead, of.path)) {
    return {0, *f};
  }
  if (of.mode == OpenMode::kWrite) {
    return {0, Fault::Code(kAccessDenied)};
  }
  if (of.device) {
    return {0, {}};
  }
  const std::string& bytes = disk_.file_at(of.path).bytes;
  if (of.pos >= bytes.size()) {
    return {0, {}};
  }
  const std::size_t n = std::min(buf.size(), bytes.size() - of.pos);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(of.pos), n,
              buf.begin());
  of.pos += n;
  return {n, {}};
}

Result<std::size_t> MemoryFiles::write(Handle h,
                                       std::span<const std::uint8_t> buf) {
  const auto it = handles_.find(h);
  if (it == handles_.end()) {
    return {0, Fault::Code(kInvalidHandle)};
  }
  OpenFile& of = it->second;
  ++writes_;
  if (auto f = faults_.injected(Call::kWrite, of.path)) {
    return {0, *f};
  }
  if (of.device) {
    return {buf.size(), {}};
  }
  if (of.mode == OpenMode::kRead) {
    return {0, Fault::Code(kAccessDenied)};
  }
  std::string& bytes = disk_.file_at(of.path).bytes;
  if (of.at_end) {
    of.pos = bytes.size();
  }
  const std::size_t end = of.pos + buf.size();
  const std::size_t growth = end > bytes.size() ? end - bytes.size() : 0;
  std::size_t n = buf.size();
  if (growth > disk_.bytes_free()) {
    n -= growth - disk_.bytes_free();
  }
  if (of.pos + n > bytes.size()) {
    disk_.use_bytes(of.pos + n - bytes.size());
    bytes.resize(of.pos + n);
  }
  std::copy_n(buf.begin(), n,
              bytes.begin() + static_cast<std::ptrdiff_t>(of.pos));
  of.pos += n;
  return {n, {}};
}

Result<std::int64_t> MemoryFiles::seek(Handle h, std::int64_t offset,
                                       Whence whence) {
  const auto it = handles_.find(h);
  if (it == handles_.end()) {
    return {0, Fault::Code(kInvalidHandle)};
  }
  OpenFile& of = it->second;
  if (auto f = faults_.injected(Call::kSeek, of.path)) {
    return {0, *f};
  }
  const auto size = static_cast<std::int64_t>(
      of.device ? 0 : disk_.file_at(of.path).bytes.size());
  std::int64_t base = 0;
  if (whence == Whence::kCurrent) {
    base = static_cast<std::int64_t>(of.pos);
  } else if (whence == Whence::kEnd) {
    base = size;
  }
  const std::int64_t target = base + offset;
  if (target < 0) {
    return {0, Fault::Code(kSeekError)};
  }
  of.pos = static_cast<std::size_t>(target);
  return {target, {}};
}

Fault MemoryFiles::append_writes(Handle h) {
  const auto it = handles_.find(h);
  if (it == handles_.end()) {
    return Fault::Code(kInvalidHandle);
  }
  it->second.at_end = true;
  return {};
}

Fault MemoryFiles::truncate(Handle h) {
  const auto it = handles_.find(h);
  if (it == handles_.end()) {
    return Fault::Code(kInvalidHandle);
  }
  OpenFile& of = it->second;
  if (auto f = faults_.injected(Call::kTruncate, of.path)) {
    return *f;
  }
  if (of.mode == OpenMode::kRead) {
    return Fault::Code(kAccessDenied);
  }
  if (!of.device) {
    std::string& bytes = disk_.file_at(of.path).bytes;
    if (of.pos < bytes.size()) {
      disk_.free_bytes(bytes.size() - of.pos);
      bytes.resize(of.pos);
    }
  }
  return {};
}

Fault MemoryFiles::close(Handle h) {
  const auto it = handles_.find(h);
  if (it == handles_.end()) {
    return Fault::Code(kInvalidHandle);
  }
  const std::string path = it->second.path;
  handles_.erase(it);
  if (auto f = faults_.injected(Call::kClose, path)) {
    return *f;
  }
  return {};
}

bool MemoryFiles::is_device(Handle h) const {
  const auto it = handles_.find(h);
  return it != handles_.end() && it->second.device;
}

const OpenFile* MemoryFiles::find(Handle h) const {
  const auto it = handles_.find(h);
  return it == handles_.end() ? nullptr : &it->second;
}

}  // namespace host
