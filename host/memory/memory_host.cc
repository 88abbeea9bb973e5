// The in-memory host: a DOS file system held in maps, a screen of cells,
// queued keys and injected faults, for the unit tests of the common services.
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

bool MemoryHost::held_open(const std::string& full) const {
  return std::any_of(handles_.begin(), handles_.end(), [&](const auto& h) {
    return !h.second.device && h.second.path == full;
  });
}

Result<Handle> MemoryHost::open_file(std::string_view path, OpenMode mode) {
  const auto r = faults_.for_call(Call::kOpen, names_.resolve(path), mode);
  if (!r.ok()) {
    return {-1, r.fault};
  }
  const bool device = is_null_device(MemoryDisk::last_component(r.value));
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

Result<Handle> MemoryHost::create_file(std::string_view path) {
  const auto r = faults_.for_call(Call::kCreate, names_.resolve(path));
  if (!r.ok()) {
    return {-1, r.fault};
  }
  const bool device = is_null_device(MemoryDisk::last_component(r.value));
  if (const Fault place = disk_.file_place(r.value, device); !place.ok()) {
    return {-1, place};
  }
  if (!device) {
    FileData* const file = disk_.find_file(r.value);
    if (file != nullptr && (file->read_only || held_open(r.value))) {
      return {-1, Fault::Code(kAccessDenied)};
    }
    if (file == nullptr && !dos_name_of(MemoryDisk::last_component(r.value))) {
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

Result<Handle> MemoryHost::open_or_create_file(std::string_view path) {
  const auto r = faults_.for_call(Call::kCreate, names_.resolve(path));
  if (!r.ok()) {
    return {-1, r.fault};
  }
  if (!is_null_device(MemoryDisk::last_component(r.value)) &&
      disk_.has_file(r.value)) {
    return open_file(path, OpenMode::kReadWrite);
  }
  return create_file(path);
}

Result<std::size_t> MemoryHost::read(Handle h, std::span<std::uint8_t> buf) {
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

Result<std::size_t> MemoryHost::write(Handle h,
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

Fault MemoryHost::append_writes(Handle h) {
  const auto it = handles_.find(h);
  if (it == handles_.end()) {
    return Fault::Code(kInvalidHandle);
  }
  it->second.at_end = true;
  return {};
}

// A turn of the in-memory host: its lock folders stand while it lives.
class MemoryHost::HeldTurn final : public Turn {
 public:
  explicit HeldTurn(MemoryHost& host) : host_(host) {}
  ~HeldTurn() override {
    for (const std::string& lock : host_.turn_files_) {
      host_.disk_.erase_dir(lock);
    }
    host_.turn_files_.clear();
  }
  HeldTurn(const HeldTurn&) = delete;
  HeldTurn& operator=(const HeldTurn&) = delete;

 private:
  MemoryHost& host_;
};

Result<std::unique_ptr<Turn>> MemoryHost::take_turn(
    std::string_view lock_name, std::span<const std::string> beside) {
  // One program runs on this host: a second turn while the first is held
  // is a mistake of the program.
  if (!turn_files_.empty()) {
    return {nullptr, Fault::Code(kLockViolation)};
  }
  std::vector<std::string> locks;
  for (const std::string& name : beside) {
    const auto r = names_.resolve(name);
    if (!r.ok() || !disk_.is_dir(MemoryDisk::parent_of(r.value))) {
      continue;
    }
    const std::string dir = MemoryDisk::parent_of(r.value);
    const std::string at = dir.ends_with('\\')
                               ? dir + std::string(lock_name)
                               : dir + "\\" + std::string(lock_name);
    if (std::find(locks.begin(), locks.end(), at) == locks.end()) {
      locks.push_back(at);
    }
  }
  for (const std::string& lock : locks) {
    if (disk_.has_file(lock) || disk_.is_dir(lock)) {
      return {nullptr, Fault::Code(kLockViolation)};
    }
  }
  ++turns_taken_;
  for (const std::string& lock : locks) {
    disk_.add_dir(lock);
  }
  turn_files_ = locks;
  return {std::make_unique<HeldTurn>(*this), {}};
}

Result<std::int64_t> MemoryHost::seek(Handle h, std::int64_t offset,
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

Fault MemoryHost::truncate(Handle h) {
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

Fault MemoryHost::close(Handle h) {
  const auto it = handles_.find(h);
  if (it == handles_.end()) {
    return Fault::Code(kInvalidHandle);
  }
  const std::string path = it->second.path;
  drop_replacement(h);
  handles_.erase(it);
  if (auto f = faults_.injected(Call::kClose, path)) {
    return *f;
  }
  return {};
}

bool MemoryHost::is_device(Handle h) {
  const auto it = handles_.find(h);
  return it != handles_.end() && it->second.device;
}

bool MemoryHost::begin_rewrite(Handle copy, Handle target,
                               std::string_view mark) {
  const auto from = handles_.find(copy);
  const auto to = handles_.find(target);
  const auto marked = names_.resolve(mark);
  if (from == handles_.end() || to == handles_.end() || !marked.ok()) {
    return false;
  }
  rewrite_ = GuardedRewrite{from->second.path, to->second.path, marked.value};
  return true;
}

void MemoryHost::end_rewrite() {
  if (rewrite_) {
    (void)delete_file(rewrite_->mark);
    rewrite_.reset();
  }
}

void MemoryHost::put_back_rewrite() {
  if (!rewrite_) {
    return;
  }
  const GuardedRewrite r = *rewrite_;
  rewrite_.reset();
  FileData* const copy = disk_.find_file(r.copy);
  FileData* const target = disk_.find_file(r.target);
  if (copy == nullptr || target == nullptr || disk_.write_protected() ||
      faults_.injected(Call::kWrite, r.target)) {
    return;
  }
  std::string& bytes = target->bytes;
  const std::size_t old_size = copy->bytes.size();
  if (old_size > bytes.size() && old_size - bytes.size() > disk_.bytes_free()) {
    return;
  }
  disk_.free_bytes(bytes.size());
  disk_.use_bytes(old_size);
  bytes = copy->bytes;
  if (FileData* const mark = disk_.find_file(r.mark); mark != nullptr) {
    disk_.free_bytes(mark->bytes.size());
    disk_.erase_file(r.mark);
    disk_.give_back_entry();
  }
}

Fault MemoryHost::delete_file(std::string_view path) {
  const auto r = faults_.for_call(Call::kDelete, names_.resolve(path));
  if (!r.ok()) {
    return r.fault;
  }
  const bool device = is_null_device(MemoryDisk::last_component(r.value));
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

Result<std::vector<std::string>> MemoryHost::find_files(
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
    const auto dos = dos_name_of(name);
    const std::string full = dir == "C:\\" ? dir + name : dir + "\\" + name;
    if (dos && disk_.has_file(full) && wildcard_match(wanted, *dos)) {
      out.push_back(prefix + *dos);
    }
  }
  std::sort(out.begin(), out.end());
  return {out, {}};
}

Result<std::string> MemoryHost::current_directory(char drive) {
  if (auto f = faults_.injected(Call::kCurrentDir, "")) {
    return {{}, *f};
  }
  if (drive != 'C' && drive != 'c') {
    return {{}, Fault::Crit(Critical::kUnknownUnit)};
  }
  return {names_.dos_current(), {}};
}

Fault MemoryHost::make_directory(std::string_view name) {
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
  if (!dos_name_of(MemoryDisk::last_component(r.value))) {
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

Fault MemoryHost::remove_directory(std::string_view name) {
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

Fault MemoryHost::change_directory(std::string_view name) {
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

Fault MemoryHost::run_program(std::string_view path, std::string_view tail) {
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
  const auto of = handles_.find(h);
  if (r == replaces_.end() || of == handles_.end()) {
    return;
  }
  replaces_.erase(r);
  if (of->second.device) {
    return;
  }
  FileData* const file = disk_.find_file(of->second.path);
  if (file != nullptr) {
    disk_.free_bytes(file->bytes.size());
    disk_.erase_file(of->second.path);
  }
}

Result<Attributes> MemoryHost::attributes(std::string_view path) {
  const auto r = faults_.for_call(Call::kFind, names_.resolve(path));
  if (!r.ok()) {
    return {{}, r.fault};
  }
  if (disk_.is_dir(r.value)) {
    return {Attributes{true, false}, {}};
  }
  const bool device = is_null_device(MemoryDisk::last_component(r.value));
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

Fault MemoryHost::copy_source_fault(std::string_view path) {
  const auto r =
      faults_.for_call(Call::kOpen, names_.resolve(path), OpenMode::kRead);
  if (r.fault.code == kSharingViolation || r.fault.code == kLockViolation) {
    return r.fault;
  }
  return {};
}

Fault MemoryHost::make_ordinary(std::string_view path) {
  const auto r = names_.resolve(path);
  if (!r.ok()) {
    return r.fault;
  }
  const bool device = is_null_device(MemoryDisk::last_component(r.value));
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

Result<Handle> MemoryHost::create_replacement(std::string_view path) {
  const auto r = faults_.for_call(Call::kCreate, names_.resolve(path));
  if (!r.ok()) {
    return {-1, r.fault};
  }
  const bool device = is_null_device(MemoryDisk::last_component(r.value));
  if (const Fault place = disk_.file_place(r.value, device); !place.ok()) {
    return {-1, place};
  }
  const Handle h = next_handle_++;
  std::string pending = r.value;
  if (!device) {
    FileData* const file = disk_.find_file(r.value);
    if (file != nullptr && file->read_only) {
      return {-1, Fault::Code(kAccessDenied)};
    }
    if (file != nullptr && held_open(r.value)) {
      return {-1, Fault::Code(kSharingViolation)};
    }
    if (file == nullptr && !dos_name_of(MemoryDisk::last_component(r.value))) {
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
  handles_[h] = OpenFile{pending, 0, OpenMode::kWrite, device};
  replaces_[h] = r.value;
  return {h, {}};
}

Fault MemoryHost::copy_rest(Handle from, Handle to) {
  if (!handles_.contains(from) || !handles_.contains(to)) {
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

Fault MemoryHost::commit_replacement(Handle h) {
  const auto it = handles_.find(h);
  const auto r = replaces_.find(h);
  if (it == handles_.end() || r == replaces_.end()) {
    return Fault::Code(kInvalidHandle);
  }
  const std::string target = r->second;
  if (it->second.device) {
    replaces_.erase(r);
    handles_.erase(it);
    return {};
  }
  Fault fault = disk_.file_place(target, false);
  FileData* const old = disk_.find_file(target);
  if (fault.ok()) {
    if (auto f = faults_.injected(Call::kClose, target)) {
      fault = *f;
    }
  }
  if (fault.ok() && old == nullptr) {
    fault = disk_.take_entry();
  }
  if (!fault.ok()) {
    drop_replacement(h);
    handles_.erase(h);
    return fault;
  }
  if (old != nullptr) {
    disk_.free_bytes(old->bytes.size());
  }
  const std::string pending = it->second.path;
  disk_.file_at(target) = std::move(disk_.file_at(pending));
  disk_.erase_file(pending);
  replaces_.erase(r);
  handles_.erase(it);
  return {};
}

}  // namespace host
