// The in-memory host: a DOS file system held in maps, a screen of cells,
// queued keys and injected faults, for the unit tests of the common services.
#include "host/memory_host.h"

#include <algorithm>

#include "host/dos_names.h"

namespace host {

namespace {

// Blanks at the end of a base name or an extension do not count.
std::string unpadded(const std::string& component) {
  const auto dot = component.find('.');
  std::string base = component.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : component.substr(dot + 1);
  while (!base.empty() && base.back() == ' ') {
    base.pop_back();
  }
  while (!ext.empty() && ext.back() == ' ') {
    ext.pop_back();
  }
  if (dot == std::string::npos || component == "." || component == "..") {
    return dot == std::string::npos ? base : component;
  }
  return ext.empty() ? base : base + "." + ext;
}

std::string last_component(const std::string& full) {
  return full.substr(full.rfind('\\') + 1);
}

// A name split into its blank-padded 8.3 fields, as DOS compares them.
std::string fields(const std::string& name) {
  const auto dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  base.resize(8, ' ');
  ext.resize(3, ' ');
  return base + ext;
}

// DOS matching: "*" fills the rest of its field with "?", "?" matches any
// byte, the blank padding included.
std::string expand(const std::string& pattern) {
  const auto dot = pattern.find('.');
  std::string base = pattern.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : pattern.substr(dot + 1);
  auto field = [](std::string f, std::size_t width) {
    const auto star = f.find('*');
    if (star != std::string::npos) {
      f = f.substr(0, star) + std::string(width, '?');
    }
    f.resize(width, ' ');
    return f;
  };
  return field(base, 8) + field(ext, 3);
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
  const std::string p = expand(pattern);
  const std::string n = fields(name);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '?' && p[i] != n[i]) {
      return false;
    }
  }
  return true;
}

bool is_device_name(const std::string& full) {
  const std::string last = last_component(full);
  return last == "NUL" || last.rfind("NUL.", 0) == 0;
}

}  // namespace

MemoryScreen::MemoryScreen() = default;

// Rows run from 1 to 25 and columns from 1 to 80. Positions outside are ignored here, while the
// reading methods throw through at().
void MemoryScreen::put(int row, int column, std::uint8_t code,
                       std::uint8_t attribute) {
  if (row >= 1 && row <= 25 && column >= 1 && column <= 80) {
    cells_.at(row - 1).at(column - 1) = Cell{code, attribute};
  }
}

void MemoryScreen::scroll_up(int top, int bottom, std::uint8_t attribute) {
  // Index r holds row r + 1, so each row takes the one below it. With top 1 and bottom 3, row 1
  // gets row 2, row 2 gets row 3, and row 3 is then blanked.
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

// The character codes come back as raw bytes, without any translation of the code page.
std::string MemoryScreen::row_text(int row) const {
  std::string out;
  for (const Cell& c : cells_.at(row - 1)) {
    out.push_back(static_cast<char>(c.code));
  }
  return out;
}

// Only blanks at the end go; cells with code 0 are kept.
std::string MemoryScreen::row_trimmed(int row) const {
  std::string out = row_text(row);
  while (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

// The root is entered from the start, since every climb through parent_of ends there and files
// directly in it need a parent.
MemoryHost::MemoryHost() { dirs_["C:\\"] = true; }

// Enters the directory and all those above it. The name must resolve, because the climb ends only
// at the root.
void MemoryHost::add_directory(const std::string& full_name) {
  const std::string full = resolve(full_name).value;
  std::string path = full;
  while (path != "C:\\") {
    dirs_[path] = true;
    path = parent_of(path);
  }
}

// Sets up a file with its directories, replacing one of the same name. It takes nothing from
// disk_free_ or entries_free_, so limits count only what later calls do.
void MemoryHost::add_file(const std::string& full_name, std::string bytes,
                          bool read_only) {
  const std::string full = resolve(full_name).value;
  add_directory(parent_of(full));
  files_[full] = FileData{std::move(bytes), read_only};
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

// Lists the full stored names, including the pending entries of replacements not yet committed.
std::vector<std::string> MemoryHost::file_names() const {
  std::vector<std::string> out;
  out.reserve(files_.size());
  for (const auto& [name, data] : files_) {
    out.push_back(name);
  }
  return out;
}

void MemoryHost::set_current(std::string_view dir) {
  cwd_ = upper_ascii(dir);
  if (!cwd_.empty()) {
    add_directory("C:\\" + cwd_);
  }
}

void MemoryHost::fail(Call call, Fault fault, std::string_view path) {
  faults_.push_back(Injected{call, fault, path.empty() ? "" : upper_ascii(path),
                             std::nullopt});
}

void MemoryHost::fail_open(OpenMode mode, Fault fault, std::string_view path) {
  faults_.push_back(Injected{Call::kOpen, fault,
                             path.empty() ? "" : upper_ascii(path), mode});
}

// The first matching entry in order of injection wins, and entries are not used up: a fault keeps
// coming back. An entry with a mode matches only calls that pass the same mode.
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
  // In C:\X the last backslash is at index 2, so the parent is the root, which keeps its
  // backslash. C:\A\B has it at 4 and gives C:\A. The root is its own parent.
  if (slash <= 2) {
    return "C:\\";
  }
  return full.substr(0, slash);
}

bool MemoryHost::is_dir(const std::string& full) const {
  return dirs_.contains(full);
}

Result<std::string> MemoryHost::resolve(std::string_view name) const {
  std::string s = upper_ascii(name);
  std::replace(s.begin(), s.end(), '/', '\\');
  std::string rest = s;
  if (s.size() >= 2 && s[1] == ':') {
    if (s[0] != 'C') {
      return {{}, Fault::Crit(Critical::kUnknownUnit)};
    }
    rest = s.substr(2);
  }
  std::string path =
      (!rest.empty() && rest[0] == '\\') ? rest : "\\" + cwd_ + "\\" + rest;
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    const auto j = std::min(path.find('\\', i), path.size());
    const std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(unpadded(part));
    }
    i = j + 1;
  }
  std::string full = "C:";
  for (const std::string& p : parts) {
    full += "\\" + p;
  }
  if (parts.empty()) {
    full += "\\";
  }
  return {full, {}};
}

// Injected faults are asked for only once the name resolves, so a bad name reports its own fault.
// The comparison uses the resolved path, however the caller wrote it.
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

Fault MemoryHost::file_place(const std::string& full) const {
  if (!is_dir(parent_of(full))) {
    return Fault::Code(kPathNotFound);
  }
  if (is_dir(full)) {
    return Fault::Code(kAccessDenied);
  }
  return {};
}

Result<Handle> MemoryHost::open_file(std::string_view path, OpenMode mode) {
  const auto r = resolve_for(Call::kOpen, path, mode);
  if (!r.ok()) {
    return {-1, r.fault};
  }
  const bool device = is_device_name(r.value);
  if (!device) {
    if (const Fault place = file_place(r.value); !place.ok()) {
      return {-1, place};
    }
    const auto it = files_.find(r.value);
    if (it == files_.end()) {
      return {-1, Fault::Code(kFileNotFound)};
    }
    if (mode != OpenMode::kRead && it->second.read_only) {
      return {-1, Fault::Code(kAccessDenied)};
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
  const bool device = is_device_name(r.value);
  if (!device) {
    if (const Fault place = file_place(r.value); !place.ok()) {
      return {-1, place};
    }
    const auto it = files_.find(r.value);
    if (it != files_.end() && it->second.read_only) {
      return {-1, Fault::Code(kAccessDenied)};
    }
    if (it != files_.end()) {
      disk_free_ += it->second.bytes.size();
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
  if (!is_device_name(r.value) && files_.count(r.value) != 0) {
    return open_file(path, OpenMode::kReadWrite);
  }
  return create_file(path);
}

Result<std::size_t> MemoryHost::read(Handle h, std::span<std::uint8_t> buf) {
  const auto it = handles_.find(h);
  if (it == handles_.end()) {
    return {0, Fault::Code(6)};
  }
  OpenFile& of = it->second;
  if (auto f = injected(Call::kRead, of.path)) {
    return {0, *f};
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
    return {0, Fault::Code(6)};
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
    return Fault::Code(6);
  }
  it->second.at_end = true;
  return {};
}

// A turn of the in-memory host: it marks the host while it lives.
class MemoryHost::HeldTurn final : public Turn {
 public:
  // Holds a plain reference, so the turn must be released before the host goes away.
  explicit HeldTurn(MemoryHost& host) : host_(host) {}
  ~HeldTurn() override { host_.turn_dir_.reset(); }
  HeldTurn(const HeldTurn&) = delete;
  HeldTurn& operator=(const HeldTurn&) = delete;

 private:
  MemoryHost& host_;
};

std::unique_ptr<Turn> MemoryHost::take_turn() {
  // One program runs on this host: a turn is never waited for, and a
  // second one while the first is held is a mistake of the program.
  if (turn_dir_) {
    return nullptr;
  }
  ++turns_taken_;
  // This both marks the turn as held and keeps the directory that was current when it was taken.
  turn_dir_ = cwd_;
  return std::make_unique<HeldTurn>(*this);
}

Result<std::int64_t> MemoryHost::seek(Handle h, std::int64_t offset,
                                      Whence whence) {
  const auto it = handles_.find(h);
  if (it == handles_.end()) {
    return {0, Fault::Code(6)};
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
    return {0, Fault::Code(0x19)};
  }
  of.pos = static_cast<std::size_t>(target);
  return {target, {}};
}

Fault MemoryHost::truncate(Handle h) {
  const auto it = handles_.find(h);
  if (it == handles_.end()) {
    return Fault::Code(6);
  }
  OpenFile& of = it->second;
  if (auto f = injected(Call::kTruncate, of.path)) {
    return *f;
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
    return Fault::Code(6);
  }
  const std::string path = it->second.path;
  handles_.erase(it);
  if (auto f = injected(Call::kClose, path)) {
    return *f;
  }
  return {};
}

// An unknown handle gives false, not a fault.
bool MemoryHost::is_device(Handle h) {
  const auto it = handles_.find(h);
  return it != handles_.end() && it->second.device;
}

Fault MemoryHost::delete_file(std::string_view path) {
  const auto r = resolve_for(Call::kDelete, path);
  if (!r.ok()) {
    return r.fault;
  }
  const auto it = files_.find(r.value);
  if (it == files_.end()) {
    return Fault::Code(is_dir(parent_of(r.value)) ? kFileNotFound
                                                  : kPathNotFound);
  }
  if (it->second.read_only) {
    return Fault::Code(kAccessDenied);
  }
  disk_free_ += it->second.bytes.size();
  files_.erase(it);
  return {};
}

Result<std::vector<std::string>> MemoryHost::find_files(
    std::string_view pattern) {
  const auto r = resolve_for(Call::kFind, pattern);
  if (!r.ok()) {
    return {{}, r.fault};
  }
  const std::string dir = parent_of(r.value);
  if (!is_dir(dir)) {
    return {{}, Fault::Code(kPathNotFound)};
  }
  const std::string pat = last_component(r.value);
  std::vector<std::string> out;
  for (const auto& [name, data] : files_) {
    if (parent_of(name) == dir && wildcard_match(pat, last_component(name))) {
      out.push_back(name);
    }
  }
  return {out, {}};
}

Result<std::string> MemoryHost::current_directory(char drive) {
  if (auto f = injected(Call::kCurrentDir, "")) {
    return {{}, *f};
  }
  if (drive != 'C' && drive != 'c') {
    return {{}, Fault::Crit(Critical::kUnknownUnit)};
  }
  return {cwd_, {}};
}

Fault MemoryHost::make_directory(std::string_view name) {
  const auto r = resolve_for(Call::kMakeDirectory, name);
  if (!r.ok()) {
    return r.fault;
  }
  if (!is_dir(parent_of(r.value))) {
    return Fault::Code(kPathNotFound);
  }
  if (is_dir(r.value) || files_.contains(r.value)) {
    return Fault::Code(kAccessDenied);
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
  if (r.value == "C:\\" + cwd_ || r.value == "C:\\") {
    return Fault::Code(kCurrentDirectory);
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
  // The first three characters, C:\, are cut off, as cwd_ holds the name without them.
  cwd_ = r.value == "C:\\" ? "" : r.value.substr(3);
  return {};
}

Fault MemoryHost::run_program(std::string_view path, std::string_view tail) {
  // Recorded before anything can fail, so tests see refused attempts too.
  runs_.push_back(RunCall{std::string(path), std::string(tail)});
  if (auto f = injected(Call::kRun, "")) {
    return *f;
  }
  // The hook stands in for the program and decides the result; without one every program is
  // missing.
  if (on_run) {
    return on_run(path, tail);
  }
  return Fault::Code(kFileNotFound);
}

// Does not wait: an empty queue gives nullopt at once. Keys come out in the order they were
// queued.
std::optional<std::string> MemoryHost::poll_key() {
  if (keys_.empty()) {
    return std::nullopt;
  }
  std::string k = keys_.front();
  keys_.pop_front();
  return k;
}

// Once the input is used up, every further call gives nullopt.
std::optional<std::uint8_t> MemoryHost::read_stdin_byte() {
  if (stdin_pos_ >= stdin_.size()) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(stdin_[stdin_pos_++]);
}

}  // namespace host
