// How DOS names find the entries of the in-memory disk, component by
// component from the root.
#include "host/memory/memory_names.h"

#include <algorithm>

#include "dos/dos_names.h"

namespace host {

namespace {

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

Result<std::string> MemoryNames::resolve(std::string_view name) const {
  const auto parts = dos_parts(name);
  if (!parts.ok()) {
    return {{}, parts.fault};
  }
  return {stored_path(parts.value, parts.value.size()), {}};
}

Result<std::vector<std::string>> MemoryNames::dos_parts(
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
    for (const std::string& c : split_path(disk_.current())) {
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

std::string MemoryNames::stored_path(const std::vector<std::string>& parts,
                                     std::size_t count) const {
  // A path through the current directory, or through a directory above
  // it, starts at that very directory, as the real host's lookup does.
  const std::vector<std::string> cwd = split_path(disk_.current());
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

std::optional<std::string> MemoryNames::entry_in(
    const std::string& dir, const std::string& part) const {
  const std::vector<std::string> names = disk_.children(dir);
  const std::string very = dos::without_padding(part);
  if (std::find(names.begin(), names.end(), very) != names.end()) {
    return very;  // the very name
  }
  return dos::choose_entry(names, part);
}

std::string MemoryNames::dos_directory(const std::vector<std::string>& parts,
                                       std::size_t count) {
  return "C:\\" + joined(parts, count) + (count > 0 ? "\\" : "");
}

std::string MemoryNames::dos_current() const {
  std::vector<std::string> dos;
  for (const std::string& c : split_path(disk_.current())) {
    dos.push_back(dos::dos_component_of(c));
  }
  return joined(dos, dos.size());
}

}  // namespace host
