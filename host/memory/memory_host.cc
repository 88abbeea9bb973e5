// The in-memory host: a DOS file system held in maps, a screen of cells,
// queued keys and injected faults, for the unit tests of the common services.
#include "host/memory/memory_host.h"

#include <algorithm>
#include <array>

#include "dos/dos_names.h"

namespace host {

namespace {

std::string last_component(const std::string& full) {
  return full.substr(full.rfind('\\') + 1);
}

// The components of a path between backslashes, empty ones left out.
std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < path.size()) {
    const auto j = std::min(path.find('\\', i), path.size());
    if (j > i) {
      out.emplace_back(path.substr(i, j - i));
    }
    i = j + 1;
  }
  return out;
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += (i > 0 ? "\\" : "") + parts[i];
  }
  return out;
}

}  // namespace

MemoryScreen::MemoryScreen() = default;

void MemoryScreen::put(int row, int column, std::uint8_t code,
                       std::uint8_t attribute) {
  if (row >= 1 && row <= 25 && column >= 1 && column <= 80) {
    cells_.at(row - 1).at(column - 1) = Cell{code, attribute};
  }
}

void MemoryScreen::scroll_up(int top, int bottom, std::uint8_t attribute) {
  for (int r = top; r < bottom; ++r) {
    cells_.at(r - 1) = cells_.at(r);
  }
  cells_.at(bottom - 1).fill(Cell{' ', attribute});
}

void MemoryScreen::clear(int top, int bottom, std::uint8_t attribute) {
  for (int r = top; r <= bottom; ++r) {
    cells_.at(r - 1).fill(Cell{' ', attribute});
  }
}

MemoryScreen::Cell MemoryScreen::cell(int row, int column) const {
  return cells_.at(row - 1).at(column - 1);
}

std::string MemoryScreen::row_text(int row) const {
  std::string out;
  for (const Cell& c : cells_.at(row - 1)) {
    out.push_back(static_cast<char>(c.code));
  }
  return out;
}

std::string MemoryScreen::row_trimmed(int row) const {
  std::string out = row_text(row);
  while (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

MemoryHost::MemoryHost() { dirs_["C:\\"] = true; }

void MemoryHost::add_directory(const std::string& full_name) {
  const std::string full = resolve(full_name).value;
  std::string path = full;
  while (path != "C:\\") {
    dirs_[path] = true;
    path = parent_of(path);
  }
}

void MemoryHost::add_file(const std::string& full_name, std::string bytes,
                          bool read_only) {
  const std::string full = resolve(full_name).value;
  add_directory(parent_of(full));
  files_[full] = FileData{std::move(bytes), read_only};
}

void MemoryHost::add_host_directory(const std::string& stored) {
  std::string path = stored;
  while (path != "C:\\") {
    dirs_[path] = true;
    path = parent_of(path);
  }
}

void MemoryHost::add_host_file(const std::string& stored, std::string bytes) {
  add_host_directory(parent_of(stored));
  files_[stored] = FileData{std::move(bytes), false};
}

std::optional<std::string> MemoryHost::host_file(
    const std::string& stored) const {
  const auto it = files_.find(stored);
  if (it == files_.end()) {
    return std::nullopt;
  }
  return it->second.bytes;
}

std::optional<std::string> MemoryHost::file(
    const std::string& full_name) const {
  const auto it = files_.find(resolve(full_name).value);
  if (it == files_.end()) {
    return std::nullopt;
  }
  return it->second.bytes;
}

bool MemoryHost::has_directory(const std::string& full_name) const {
  return is_dir(resolve(full_name).value);
}

std::vector<std::string> MemoryHost::file_names() const {
  std::vector<std::string> out;
  out.reserve(files_.size());
  for (const auto& [name, data] : files_) {
    out.push_back(name);
  }
  return out;
}

std::vector<std::string> MemoryHost::names_in(
    const std::string& full_name) const {
  std::vector<std::string> out = children(resolve(full_name).value);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> MemoryHost::children(const std::string& dir) const {
  const std::string prefix = dir == "C:\\" ? dir : dir + "\\";
  std::vector<std::string> out;
  const auto collect = [&](const auto& entries) {
    for (auto it = entries.lower_bound(prefix);
         it != entries.end() && it->first.starts_with(prefix); ++it) {
      const std::string rest = it->first.substr(prefix.size());
      if (!rest.empty() && rest.find('\\') == std::string::npos) {
        out.push_back(rest);
      }
    }
  };
  collect(files_);
  collect(dirs_);
  return out;
}

void MemoryHost::set_read_only(const std::string& full_name, bool on) {
  const auto it = files_.find(resolve(full_name).value);
  if (it != files_.end()) {
    it->second.read_only = on;
  }
}

void MemoryHost::set_current(std::string_view dir) {
  const std::string full = "C:\\" + std::string(dir);
  add_directory(full);
  const std::string stored = resolve(full).value;
  cwd_ = stored.size() > 3 ? stored.substr(3) : "";
}

void MemoryHost::fail(Call call, Fault fault, std::string_view path) {
  faults_.push_back(Injected{
      call, fault, path.empty() ? "" : dos::upper_ascii(path), std::nullopt});
}

void MemoryHost::fail_open(OpenMode mode, Fault fault, std::string_view path) {
  faults_.push_back(Injected{Call::kOpen, fault,
                             path.empty() ? "" : dos::upper_ascii(path), mode});
}

std::optional<Fault> MemoryHost::injected(Call call, const std::string& path,
                                          std::optional<OpenMode> mode) const {
  for (const Injected& f : faults_) {
    if (f.call == call && (f.path.empty() || f.path == path) &&
        (!f.mode || f.mode == mode)) {
      return f.fault;
    }
  }
  return std::nullopt;
}

std::string MemoryHost::parent_of(const std::string& full) {
  const auto slash = full.rfind('\\');
  if (slash <= 2) {
    return "C:\\";
  }
  return full.substr(0, slash);
}

bool MemoryHost::is_dir(const std::string& full) const {
  return dirs_.contains(full);
}

Result<std::vector<std::string>> MemoryHost::dos_parts(
    std::string_view name) const {
  std::string s(name);
  std::replace(s.begin(), s.end(), '/', '\\');
  std::string_view rest = s;
  if (s.size() >= 2 && s[1] == ':') {
    if (s[0] != 'C' && s[0] != 'c') {
      return {{}, Fault::Crit(Critical::kUnknownUnit)};
    }
    rest.remove_prefix(2);
  }
  if (rest.empty()) {
    return {{}, Fault::Code(kPathNotFound)};
  }
  std::vector<std::string> parts;
  if (rest.front() != '\\') {
    for (const std::string& c : split_path(cwd_)) {
      parts.push_back(dos::dos_component_of(c));
    }
  }
  for (const std::string& part : split_path(rest)) {
    if (part == "..") {
      if (parts.empty()) {
        return {{}, Fault::Code(kPathNotFound)};  // above the root
      }
      parts.pop_back();
    } else if (part != ".") {
      parts.push_back(part);
    }
  }
  return {parts, {}};
}

std::string MemoryHost::stored_path(const std::vector<std::string>& parts,
                                    std::size_t count) const {
  // A path through the current directory, or through a directory above
  // it, starts at that very directory, as the real host's lookup does.
  const std::vector<std::string> cwd = split_path(cwd_);
  std::string dir = "C:\\";
  std::size_t i = 0;
  while (i < count && i < cwd.size() &&
         dos::upper_ascii(parts[i]) == dos::dos_component_of(cwd[i])) {
    dir += (i == 0 ? "" : "\\") + cwd[i];
    ++i;
  }
  for (; i < count; ++i) {
    const std::string& part = parts[i];
    // The NUL device is never an entry; a name that finds none is held as
    // a new entry would be named (its 8.3 form, or upper-cased as it is
    // when the rules refuse it, so that no entry finds it).
    std::optional<std::string> found;
    if (i + 1 < count || !dos::is_null_device(part)) {
      found = entry_in(dir, part);
    }
    const std::string name = found.value_or(dos::dos_component_of(part));
    dir = dir == "C:\\" ? dir + name : dir + "\\" + name;
  }
  return dir;
}

std::optional<std::string> MemoryHost::entry_in(const std::string& dir,
                                                const std::string& part) const {
  const std::vector<std::string> names = children(dir);
  const std::string very = dos::without_padding(part);
  if (std::find(names.begin(), names.end(), very) != names.end()) {
    return very;  // the very name
  }
  return dos::choose_entry(names, part);
}

Result<std::string> MemoryHost::resolve(std::string_view name) const {
  const auto parts = dos_parts(name);
  if (!parts.ok()) {
    return {{}, parts.fault};
  }
  return {stored_path(parts.value, parts.value.size()), {}};
}

Result<std::string> MemoryHost::resolve_for(
    Call call, std::string_view name, std::optional<OpenMode> mode) const {
  auto r = resolve(name);
  if (r.ok()) {
    if (auto f = injected(call, r.value, mode)) {
      r.fault = *f;
    }
  }
  return r;
}

Fault MemoryHost::file_place(const std::string& full, bool device) const {
  if (!is_dir(parent_of(full))) {
    return Fault::Code(kPathNotFound);
  }
  if (!device && is_dir(full)) {
    return Fault::Code(kAccessDenied);
  }
  return {};
}

Fault MemoryHost::take_entry() {
  if (entries_free_) {
    if (*entries_free_ == 0) {
      return Fault::Code(kDirectoryFull);
    }
    --*entries_free_;
  }
  return {};
}

bool MemoryHost::held_open(const std::string& full) const {
  return std::any_of(handles_.begin(), handles_.end(), [&](const auto& h) {
    return !h.second.device && h.second.path == full;
  });
}

Result<Handle> MemoryHost::open_file(std::string_view path, OpenMode mode) {
  const auto r = resolve_for(Call::kOpen, path, mode);
  if (!r.ok()) {
    return {-1, r.fault};
  }
  const bool device = dos::is_null_device(last_component(r.value));
  if (const Fault place = file_place(r.value, device); !place.ok()) {
    return {-1, place};
  }
  if (!device) {
    const auto it = files_.find(r.value);
    if (it == files_.end()) {
      return {-1, Fault::Code(kFileNotFound)};
    }
    if (mode != OpenMode::kRead) {
      if (it->second.read_only || held_open(r.value)) {
        return {-1, Fault::Code(kAccessDenied)};
      }
      if (write_protected_) {
        return {-1, Fault::Crit(Critical::kWriteProtected)};
      }
    }
  }
  const Handle h = next_handle_++;
  handles_[h] = OpenFile{r.value, 0, mode, device};
  return {h, {}};
}

Result<Handle> MemoryHost::create_file(std::string_view path) {
  const auto r = resolve_for(Call::kCreate, path);
  if (!r.ok()) {
    return {-1, r.fault};
  }
  const bool device = dos::is_null_device(last_component(r.value));
  if (const Fault place = file_place(r.value, device); !place.ok()) {
    return {-1, place};
  }
  if (!device) {
    const auto it = files_.find(r.value);
    if (it != files_.end() && (it->second.read_only || held_open(r.value))) {
      return {-1, Fault::Code(kAccessDenied)};
    }
    if (it == files_.end() && !dos::dos_name_of(last_component(r.value))) {
      return {-1, Fault::Code(kPathNotFound)};
    }
    if (write_protected_) {
      return {-1, Fault::Crit(Critical::kWriteProtected)};
    }
    if (it != files_.end()) {
      disk_free_ += it->second.bytes.size();
    } else if (const Fault room = take_entry(); !room.ok()) {
      return {-1, room};
    }
    files_[r.value] = FileData{};
  }
  const Handle h = next_handle_++;
  handles_[h] = OpenFile{r.value, 0, OpenMode::kReadWrite, device};
  return {h, {}};
}

Result<Handle> MemoryHost::open_or_create_file(std::string_view path) {
  const auto r = resolve_for(Call::kCreate, path);
  if (!r.ok()) {
    return {-1, r.fault};
  }
  if (!dos::is_null_device(last_component(r.value)) &&
      files_.contains(r.value)) {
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
  if (auto f = injected(Call::kRead, of.path)) {
    return {0, *f};
  }
  if (of.mode == OpenMode::kWrite) {
    return {0, Fault::Code(kAccessDenied)};
  }
  if (of.device) {
    return {0, {}};
  }
  const std::string& bytes = files_[of.path].bytes;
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
  if (auto f = injected(Call::kWrite, of.path)) {
    return {0, *f};
  }
  if (of.device) {
    return {buf.size(), {}};
  }
  if (of.mode == OpenMode::kRead) {
    return {0, Fault::Code(kAccessDenied)};
  }
  std::string& bytes = files_[of.path].bytes;
  if (of.at_end) {
    of.pos = bytes.size();
  }
  const std::size_t end = of.pos + buf.size();
  const std::size_t growth = end > bytes.size() ? end - bytes.size() : 0;
  std::size_t n = buf.size();
  if (growth > disk_free_) {
    n -= growth - disk_free_;
  }
  if (of.pos + n > bytes.size()) {
    disk_free_ -= of.pos + n - bytes.size();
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
      host_.dirs_.erase(lock);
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
    const auto r = resolve(name);
    if (!r.ok() || !is_dir(parent_of(r.value))) {
      continue;
    }
    const std::string dir = parent_of(r.value);
    const std::string at = dir.ends_with('\\')
                               ? dir + std::string(lock_name)
                               : dir + "\\" + std::string(lock_name);
    if (std::find(locks.begin(), locks.end(), at) == locks.end()) {
      locks.push_back(at);
    }
  }
  for (const std::string& lock : locks) {
    if (files_.contains(lock) || dirs_.contains(lock)) {
      return {nullptr, Fault::Code(kLockViolation)};
    }
  }
  ++turns_taken_;
  for (const std::string& lock : locks) {
    dirs_[lock] = true;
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
  if (auto f = injected(Call::kSeek, of.path)) {
    return {0, *f};
  }
  const auto size =
      static_cast<std::int64_t>(of.device ? 0 : files_[of.path].bytes.size());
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
  if (auto f = injected(Call::kTruncate, of.path)) {
    return *f;
  }
  if (of.mode == OpenMode::kRead) {
    return Fault::Code(kAccessDenied);
  }
  if (!of.device) {
    std::string& bytes = files_[of.path].bytes;
    if (of.pos < bytes.size()) {
      disk_free_ += bytes.size() - of.pos;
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
  if (auto f = injected(Call::kClose, path)) {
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
  const auto marked = resolve(mark);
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
  const auto copy = files_.find(r.copy);
  const auto target = files_.find(r.target);
  if (copy == files_.end() || target == files_.end() || write_protected_ ||
      injected(Call::kWrite, r.target)) {
    return;
  }
  std::string& bytes = target->second.bytes;
  const std::size_t old_size = copy->second.bytes.size();
  if (old_size > bytes.size() && old_size - bytes.size() > disk_free_) {
    return;
  }
  disk_free_ = disk_free_ + bytes.size() - old_size;
  bytes = copy->second.bytes;
  if (const auto mark = files_.find(r.mark); mark != files_.end()) {
    disk_free_ += mark->second.bytes.size();
    files_.erase(mark);
    if (entries_free_) {
      ++*entries_free_;
    }
  }
}

Fault MemoryHost::delete_file(std::string_view path) {
  const auto r = resolve_for(Call::kDelete, path);
  if (!r.ok()) {
    return r.fault;
  }
  const bool device = dos::is_null_device(last_component(r.value));
  if (const Fault place = file_place(r.value, device); !place.ok()) {
    return place;
  }
  if (device) {
    return Fault::Code(kAccessDenied);
  }
  const auto it = files_.find(r.value);
  if (it == files_.end()) {
    return Fault::Code(kFileNotFound);
  }
  if (it->second.read_only) {
    return Fault::Code(kAccessDenied);
  }
  if (write_protected_) {
    return Fault::Crit(Critical::kWriteProtected);
  }
  disk_free_ += it->second.bytes.size();
  if (entries_free_) {
    ++*entries_free_;
  }
  files_.erase(it);
  return {};
}

Result<std::vector<std::string>> MemoryHost::find_files(
    std::string_view pattern) {
  const auto r = resolve_for(Call::kFind, pattern);
  if (!r.ok()) {
    return {{}, r.fault};
  }
  const auto parts = dos_parts(pattern);
  if (parts.value.empty()) {
    return {};
  }
  const std::size_t count = parts.value.size() - 1;
  const std::string dir = stored_path(parts.value, count);
  if (!is_dir(dir)) {
    return {{}, Fault::Code(kPathNotFound)};
  }
  // Listed under the directory's name as given and each file's 8.3 name;
  // a file whose name has none is not seen.
  const std::string prefix =
      "C:\\" + joined(parts.value, count) + (count > 0 ? "\\" : "");
  const std::string& wanted = parts.value.back();
  std::vector<std::string> out;
  for (const std::string& name : children(dir)) {
    const auto dos = dos::dos_name_of(name);
    const std::string full = dir == "C:\\" ? dir + name : dir + "\\" + name;
    if (dos && files_.contains(full) && dos::wildcard_match(wanted, *dos)) {
      out.push_back(prefix + *dos);
    }
  }
  std::sort(out.begin(), out.end());
  return {out, {}};
}

Result<std::string> MemoryHost::current_directory(char drive) {
  if (auto f = injected(Call::kCurrentDir, "")) {
    return {{}, *f};
  }
  if (drive != 'C' && drive != 'c') {
    return {{}, Fault::Crit(Critical::kUnknownUnit)};
  }
  std::vector<std::string> dos;
  for (const std::string& c : split_path(cwd_)) {
    dos.push_back(dos::dos_component_of(c));
  }
  return {joined(dos, dos.size()), {}};
}

Fault MemoryHost::make_directory(std::string_view name) {
  const auto r = resolve_for(Call::kMakeDirectory, name);
  if (!r.ok()) {
    return r.fault;
  }
  if (!is_dir(parent_of(r.value))) {
    return Fault::Code(kPathNotFound);
  }
  if (r.value == "C:\\" || is_dir(r.value) || files_.contains(r.value)) {
    return Fault::Code(kAccessDenied);
  }
  if (!dos::dos_name_of(last_component(r.value))) {
    return Fault::Code(kPathNotFound);
  }
  if (write_protected_) {
    return Fault::Crit(Critical::kWriteProtected);
  }
  if (const Fault room = take_entry(); !room.ok()) {
    return room;
  }
  dirs_[r.value] = true;
  return {};
}

Fault MemoryHost::remove_directory(std::string_view name) {
  const auto r = resolve_for(Call::kRemoveDirectory, name);
  if (!r.ok()) {
    return r.fault;
  }
  if (!is_dir(r.value)) {
    return Fault::Code(kPathNotFound);
  }
  if (r.value == (cwd_.empty() ? "C:\\" : "C:\\" + cwd_)) {
    return Fault::Code(kCurrentDirectory);
  }
  if (r.value == "C:\\") {
    return Fault::Code(kAccessDenied);  // never empty: it holds the current
  }
  const std::string prefix = r.value + "\\";
  const auto inside = [&](const std::string& p) {
    return p.rfind(prefix, 0) == 0;
  };
  if (std::any_of(files_.begin(), files_.end(),
                  [&](const auto& f) { return inside(f.first); }) ||
      std::any_of(dirs_.begin(), dirs_.end(),
                  [&](const auto& d) { return inside(d.first); })) {
    return Fault::Code(kAccessDenied);
  }
  if (write_protected_) {
    return Fault::Crit(Critical::kWriteProtected);
  }
  if (entries_free_) {
    ++*entries_free_;
  }
  dirs_.erase(r.value);
  return {};
}

Fault MemoryHost::change_directory(std::string_view name) {
  const auto r = resolve_for(Call::kChangeDirectory, name);
  if (!r.ok()) {
    return r.fault;
  }
  if (!is_dir(r.value)) {
    return Fault::Code(kPathNotFound);
  }
  cwd_ = r.value == "C:\\" ? "" : r.value.substr(3);
  return {};
}

Fault MemoryHost::run_program(std::string_view path, std::string_view tail) {
  runs_.push_back(RunCall{std::string(path), std::string(tail)});
  if (auto f = injected(Call::kRun, "")) {
    return *f;
  }
  if (on_run) {
    return on_run(path, tail);
  }
  return Fault::Code(kFileNotFound);
}

std::optional<std::string> MemoryHost::poll_key() {
  if (keys_.empty()) {
    return std::nullopt;
  }
  std::string k = keys_.front();
  keys_.pop_front();
  return k;
}

std::optional<std::uint8_t> MemoryHost::read_stdin_byte() {
  if (stdin_pos_ >= stdin_.size()) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(stdin_[stdin_pos_++]);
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
  const auto it = files_.find(of->second.path);
  if (it != files_.end()) {
    disk_free_ += it->second.bytes.size();
    files_.erase(it);
  }
}

Result<Attributes> MemoryHost::attributes(std::string_view path) {
  const auto r = resolve_for(Call::kFind, path);
  if (!r.ok()) {
    return {{}, r.fault};
  }
  if (is_dir(r.value)) {
    return {Attributes{true, false}, {}};
  }
  const bool device = dos::is_null_device(last_component(r.value));
  if (const Fault place = file_place(r.value, device); !place.ok()) {
    return {{}, place};
  }
  if (device) {
    return {};
  }
  const auto it = files_.find(r.value);
  if (it == files_.end()) {
    return {{}, Fault::Code(kFileNotFound)};
  }
  return {Attributes{false, it->second.read_only, it->second.others}, {}};
}

Fault MemoryHost::copy_source_fault(std::string_view path) {
  const auto r = resolve_for(Call::kOpen, path, OpenMode::kRead);
  if (r.fault.code == kSharingViolation || r.fault.code == kLockViolation) {
    return r.fault;
  }
  return {};
}

Fault MemoryHost::make_ordinary(std::string_view path) {
  const auto r = resolve(path);
  if (!r.ok()) {
    return r.fault;
  }
  const bool device = dos::is_null_device(last_component(r.value));
  if (const Fault place = file_place(r.value, device); !place.ok()) {
    return place.code == kAccessDenied ? Fault::Code(kFileNotFound) : place;
  }
  if (device) {
    return {};
  }
  const auto it = files_.find(r.value);
  if (it == files_.end()) {
    return Fault::Code(kFileNotFound);
  }
  it->second.read_only = false;
  return {};
}

Result<Handle> MemoryHost::create_replacement(std::string_view path) {
  const auto r = resolve_for(Call::kCreate, path);
  if (!r.ok()) {
    return {-1, r.fault};
  }
  const bool device = dos::is_null_device(last_component(r.value));
  if (const Fault place = file_place(r.value, device); !place.ok()) {
    return {-1, place};
  }
  const Handle h = next_handle_++;
  std::string pending = r.value;
  if (!device) {
    const auto it = files_.find(r.value);
    if (it != files_.end() && it->second.read_only) {
      return {-1, Fault::Code(kAccessDenied)};
    }
    if (it != files_.end() && held_open(r.value)) {
      return {-1, Fault::Code(kSharingViolation)};
    }
    if (it == files_.end() && !dos::dos_name_of(last_component(r.value))) {
      return {-1, Fault::Code(kPathNotFound)};
    }
    if (write_protected_) {
      return {-1, Fault::Crit(Critical::kWriteProtected)};
    }
    if (it == files_.end() && entries_free_ && *entries_free_ == 0) {
      return {-1, Fault::Code(kDirectoryFull)};
    }
    pending = "?:" + std::to_string(h);
    files_[pending] = FileData{};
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
  Fault fault = file_place(target, false);
  const auto old = files_.find(target);
  if (fault.ok()) {
    if (auto f = injected(Call::kClose, target)) {
      fault = *f;
    }
  }
  if (fault.ok() && old == files_.end()) {
    fault = take_entry();
  }
  if (!fault.ok()) {
    drop_replacement(h);
    handles_.erase(h);
    return fault;
  }
  if (old != files_.end()) {
    disk_free_ += old->second.bytes.size();
  }
  const std::string pending = it->second.path;
  files_[target] = std::move(files_[pending]);
  files_.erase(pending);
  replaces_.erase(r);
  handles_.erase(it);
  return {};
}

}  // namespace host
