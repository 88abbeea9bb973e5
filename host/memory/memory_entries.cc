// The calls of the in-memory host on directory entries by name, each
// checked as DOS checks it before the disk changes.
#include "host/memory/memory_entries.h"

#include <algorithm>

#include "dos/dos_names.h"

namespace host {

Fault MemoryEntries::delete_file(std::string_view path) {
  const auto r = faults_.for_call(Call::kDelete, names_.resolve(path));
  if (!r.ok()) {
    return r.fault;
  }
  const bool device = dos::is_null_device(MemoryDisk::last_component(r.value));
  if (const Fault place = disk_.file_place(r.value, device); !place.ok()) {
    return place;
  }
  if (device) {
    return Fault::Code(kAccessDenied);
  }
  FileData* const file = disk_.find_file(r.value);
  if (file == nullptr) {
    return Fault::Code(kFileNotFound);
  }
  if (file->read_only) {
    return Fault::Code(kAccessDenied);
  }
  if (disk_.write_protected()) {
    return Fault::Crit(Critical::kWriteProtected);
  }
  disk_.free_bytes(file->bytes.size());
  disk_.give_back_entry();
  disk_.erase_file(r.value);
  return {};
}

Result<std::vector<std::string>> MemoryEntries::find_files(
    std::string_view pattern) {
  const auto r = faults_.for_call(Call::kFind, names_.resolve(pattern));
  if (!r.ok()) {
    return {{}, r.fault};
  }
  const auto parts = names_.dos_parts(pattern);
  if (parts.value.empty()) {
    return {};
  }
  const std::size_t count = parts.value.size() - 1;
  const std::string dir = names_.stored_path(parts.value, count);
  if (!disk_.is_dir(dir)) {
    return {{}, Fault::Code(kPathNotFound)};
  }
  // Listed under the directory's name as given and each file's 8.3 name;
  // a file whose name has none is not seen.
  const std::string prefix = MemoryNames::dos_directory(parts.value, count);
  const std::string& wanted = parts.value.back();
  std::vector<std::string> out;
  for (const std::string& name : disk_.children(dir)) {
    const auto dos = dos::dos_name_of(name);
    const std::string full = dir == "C:\\" ? dir + name : dir + "\\" + name;
    if (dos && disk_.has_file(full) && dos::wildcard_match(wanted, *dos)) {
      out.push_back(prefix + *dos);
    }
  }
  std::sort(out.begin(), out.end());
  return {out, {}};
}

Result<Attributes> MemoryEntries::attributes(std::string_view path) {
  const auto r = faults_.for_call(Call::kFind, names_.resolve(path));
  if (!r.ok()) {
    return {{}, r.fault};
  }
  if (disk_.is_dir(r.value)) {
    return {Attributes{true, false}, {}};
  }
  const bool device = dos::is_null_device(MemoryDisk::last_component(r.value));
  if (const Fault place = disk_.file_place(r.value, device); !place.ok()) {
    return {{}, place};
  }
  if (device) {
    return {};
  }
  FileData* const file = disk_.find_file(r.value);
  if (file == nullptr) {
    return {{}, Fault::Code(kFileNotFound)};
  }
  return {Attributes{false, file->read_only, file->others}, {}};
}

Fault MemoryEntries::make_ordinary(std::string_view path) {
  const auto r = names_.resolve(path);
  if (!r.ok()) {
    return r.fault;
  }
  const bool device = dos::is_null_device(MemoryDisk::last_component(r.value));
  if (const Fault place = disk_.file_place(r.value, device); !place.ok()) {
    return place.code == kAccessDenied ? Fault::Code(kFileNotFound) : place;
  }
  if (device) {
    return {};
  }
  FileData* const file = disk_.find_file(r.value);
  if (file == nullptr) {
    return Fault::Code(kFileNotFound);
  }
  file->read_only = false;
  return {};
}

Result<std::string> MemoryEntries::current_directory(char drive) {
  if (auto f = faults_.injected(Call::kCurrentDir, "")) {
    return {{}, *f};
  }
  if (drive != 'C' && drive != 'c') {
    return {{}, Fault::Crit(Critical::kUnknownUnit)};
  }
  return {names_.dos_current(), {}};
}

Fault MemoryEntries::make_directory(std::string_view name) {
  const auto r = faults_.for_call(Call::kMakeDirectory, names_.resolve(name));
  if (!r.ok()) {
    return r.fault;
  }
  if (!disk_.is_dir(MemoryDisk::parent_of(r.value))) {
    return Fault::Code(kPathNotFound);
  }
  if (r.value == "C:\\" || disk_.is_dir(r.value) || disk_.has_file(r.value)) {
    return Fault::Code(kAccessDenied);
  }
  if (!dos::dos_name_of(MemoryDisk::last_component(r.value))) {
    return Fault::Code(kPathNotFound);
  }
  if (disk_.write_protected()) {
    return Fault::Crit(Critical::kWriteProtected);
  }
  if (const Fault room = disk_.take_entry(); !room.ok()) {
    return room;
  }
  disk_.add_dir(r.value);
  return {};
}

Fault MemoryEntries::remove_directory(std::string_view name) {
  const auto r = faults_.for_call(Call::kRemoveDirectory, names_.resolve(name));
  if (!r.ok()) {
    return r.fault;
  }
  if (!disk_.is_dir(r.value)) {
    return Fault::Code(kPathNotFound);
  }
  const std::string& cwd = disk_.current();
  if (r.value == (cwd.empty() ? "C:\\" : "C:\\" + cwd)) {
    return Fault::Code(kCurrentDirectory);
  }
  if (r.value == "C:\\") {
    return Fault::Code(kAccessDenied);  // never empty: it holds the current
  }
  if (disk_.holds_anything(r.value)) {
    return Fault::Code(kAccessDenied);
  }
  if (disk_.write_protected()) {
    return Fault::Crit(Critical::kWriteProtected);
  }
  disk_.give_back_entry();
  disk_.erase_dir(r.value);
  return {};
}

Fault MemoryEntries::change_directory(std::string_view name) {
  const auto r = faults_.for_call(Call::kChangeDirectory, names_.resolve(name));
  if (!r.ok()) {
    return r.fault;
  }
  if (!disk_.is_dir(r.value)) {
    return Fault::Code(kPathNotFound);
  }
  disk_.set_current(r.value == "C:\\" ? "" : r.value.substr(3));
  return {};
}

}  // namespace host
