// The in-memory host: the test's view of the disk by DOS names, and the few
// calls that stand apart from its parts (closing a handle, starting a
// program, the files replaced whole for the interpreter's copy).
#include "host/memory/memory_host.h"

#include <algorithm>
#include <array>

#include "dos/dos_names.h"

namespace host {

MemoryHost::MemoryHost() = default;

void MemoryHost::add_directory(const std::string& full_name) {
  disk_.add_dir_and_parents(names_.resolve(full_name).value);
}

void MemoryHost::add_file(const std::string& full_name, std::string bytes,
                          bool read_only) {
  const std::string full = names_.resolve(full_name).value;
  add_directory(MemoryDisk::parent_of(full));
  disk_.file_at(full) = FileData{std::move(bytes), read_only};
}

void MemoryHost::add_host_directory(const std::string& stored) {
  disk_.add_dir_and_parents(stored);
}

void MemoryHost::add_host_file(const std::string& stored, std::string bytes) {
  add_host_directory(MemoryDisk::parent_of(stored));
  disk_.file_at(stored) = FileData{std::move(bytes), false};
}

std::optional<std::string> MemoryHost::host_file(
    const std::string& stored) const {
  const FileData* f = disk_.find_file(stored);
  if (f == nullptr) {
    return std::nullopt;
  }
  return f->bytes;
}

std::optional<std::string> MemoryHost::file(
    const std::string& full_name) const {
  const FileData* f = disk_.find_file(names_.resolve(full_name).value);
  if (f == nullptr) {
    return std::nullopt;
  }
  return f->bytes;
}

bool MemoryHost::has_directory(const std::string& full_name) const {
  return disk_.is_dir(names_.resolve(full_name).value);
}

std::vector<std::string> MemoryHost::names_in(
    const std::string& full_name) const {
  std::vector<std::string> out =
      disk_.children(names_.resolve(full_name).value);
  std::sort(out.begin(), out.end());
  return out;
}

void MemoryHost::set_read_only(const std::string& full_name, bool on) {
  if (FileData* f = disk_.find_file(names_.resolve(full_name).value)) {
    f->read_only = on;
  }
}

void MemoryHost::set_current(std::string_view dir) {
  const std::string full = "C:\\" + std::string(dir);
  add_directory(full);
  const std::string stored = names_.resolve(full).value;
  disk_.set_current(stored.size() > 3 ? stored.substr(3) : "");
}

// A replacement closed before its commit is thrown away.
Fault MemoryHost::close(Handle h) {
  drop_replacement(h);
  return files_.close(h);
}

Fault MemoryHost::run_child_program(std::string_view path,
                                    std::string_view tail) {
  runs_.push_back(RunCall{std::string(path), std::string(tail)});
  if (auto f = faults_.injected(Call::kRun, "")) {
    return *f;
  }
  if (on_run) {
    return on_run(path, tail);
  }
  return Fault::Code(kFileNotFound);
}

}  // namespace host

namespace host {

void MemoryHost::drop_replacement(Handle h) {
  const auto r = replaces_.find(h);
  const OpenFile* const of = files_.find(h);
  if (r == replaces_.end() || of == nullptr) {
    return;
  }
  replaces_.erase(r);
  if (of->device) {
    return;
  }
  FileData* const file = disk_.find_file(of->path);
  if (file != nullptr) {
    disk_.free_bytes(file->bytes.size());
    disk_.erase_file(of->path);
  }
}

Fault MemoryHost::copy_source_fault(std::string_view path) {
  const auto r =
      faults_.for_call(Call::kOpen, names_.resolve(path), OpenMode::kRead);
  if (r.fault.code == kSharingViolation || r.fault.code == kLockViolation) {
    return r.fault;
  }
  return {};
}

Result<Handle> MemoryHost::create_replacement(std::string_view path) {
  const auto r = faults_.for_call(Call::kCreate, names_.resolve(path));
  if (!r.ok()) {
    return {-1, r.fault};
  }
  const bool device = dos::is_null_device(MemoryDisk::last_component(r.value));
  if (const Fault place = disk_.file_place(r.value, device); !place.ok()) {
    return {-1, place};
  }
  const Handle h = files_.reserve_handle();
  std::string pending = r.value;
  if (!device) {
    FileData* const file = disk_.find_file(r.value);
    if (file != nullptr && file->read_only) {
      return {-1, Fault::Code(kAccessDenied)};
    }
    if (file != nullptr && files_.held_open(r.value)) {
      return {-1, Fault::Code(kSharingViolation)};
    }
    if (file == nullptr &&
        !dos::dos_name_of(MemoryDisk::last_component(r.value))) {
      return {-1, Fault::Code(kPathNotFound)};
    }
    if (disk_.write_protected()) {
      return {-1, Fault::Crit(Critical::kWriteProtected)};
    }
    if (file == nullptr && disk_.entries_used_up()) {
      return {-1, Fault::Code(kDirectoryFull)};
    }
    pending = "?:" + std::to_string(h);
    disk_.file_at(pending) = FileData{};
  }
  files_.enter(h, OpenFile{pending, 0, OpenMode::kWrite, device});
  replaces_[h] = r.value;
  return {h, {}};
}

Fault MemoryHost::copy_rest(Handle from, Handle to) {
  if (files_.find(from) == nullptr || files_.find(to) == nullptr) {
    return Fault::Code(kInvalidHandle);
  }
  std::array<std::uint8_t, 4096> buf{};
  for (;;) {
    const auto n = read(from, buf);
    if (!n.ok() || n.value == 0) {
      return n.fault;
    }
    const auto w = write(to, std::span(buf).first(n.value));
    if (!w.ok()) {
      return w.fault;
    }
    if (w.value < n.value) {
      return Fault::Code(kDiskFull);
    }
  }
}

}  // namespace host
