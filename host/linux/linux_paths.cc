// DOS names resolved against the Linux directory tree, component by
// component, under the name rules of host/dos_names.h.
#include "host/linux/linux_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "dos/dos_names.h"
#include "host/linux/linux_faults.h"

namespace host {

namespace {

// A directory opened for reading its entries, closed when done.
struct DirectoryDescriptor {
  int get;
  explicit DirectoryDescriptor(int fd) : get(fd) {}
  DirectoryDescriptor(const DirectoryDescriptor&) = delete;
  DirectoryDescriptor& operator=(const DirectoryDescriptor&) = delete;
  ~DirectoryDescriptor() {
    if (get >= 0) {
      ::close(get);
    }
  }
};

DosComponents split_host(const std::string& path) {
  DosComponents out;
  std::size_t i = 0;
  while (i < path.size()) {
    const auto j = std::min(path.find('/', i), path.size());
    if (j > i) {
      out.push_back(path.substr(i, j - i));
    }
    i = j + 1;
  }
  return out;
}

// The first count components of an absolute host path ("/" for none).
std::string host_ancestor(const std::string& path, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t n = 0; n < count && end != std::string::npos; ++n) {
    end = path.find('/', end + 1);
  }
  return count == 0 ? "/" : path.substr(0, end);
}

}  // namespace

std::string join_host(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string join_dos(const DosComponents& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      out += '\\';
    }
    out += parts[i];
  }
  return out;
}

std::optional<struct stat> stat_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return std::nullopt;
  }
  return st;
}

std::string current_host_directory() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) {
      return {};
    }
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

CurrentDirectory read_current_directory() {
  CurrentDirectory cwd{current_host_directory(), {}};
  for (const std::string& part : split_host(cwd.host)) {
    cwd.dos.push_back(dos::dos_component_of(part));
  }
  return cwd;
}

Result<std::vector<std::string>> directory_names(const std::string& dir) {
  // The entries straight from the kernel into a buffer on the stack, which
  // holds a small directory in one call: no directory stream to set up. A
  // read that fails part of the way ends the list there.
  const DirectoryDescriptor fd{
      ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC)};
  if (fd.get < 0) {
    return {{}, fault_from_errno(errno, Missing::kPath)};
  }
  std::vector<std::string> names;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the kernel fills it
  alignas(dirent64) std::array<char, 8192> buffer;
  for (;;) {
    const ssize_t n = ::getdents64(fd.get, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return {names, {}};
    }
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(  // NOLINT
          buffer.data() + at);
      const std::string_view name = e->d_name;
      if (name != "." && name != "..") {
        names.emplace_back(name);
      }
      at += e->d_reclen;
    }
  }
}

Result<std::optional<FoundEntry>> find_entry_with_stat(
    const std::string& dir, const std::string& component) {
  // The very name, without the blanks that do not count: no search needed.
  const std::string very = dos::without_padding(component);
  if (very.empty()) {
    return {};
  }
  if (auto st = stat_of(join_host(dir, very))) {
    return {FoundEntry{very, st}, {}};
  }
  const auto names = directory_names(dir);
  if (!names.ok()) {
    return {{}, names.fault};
  }
  const std::optional<std::string> chosen =
      dos::choose_entry(names.value, component);
  if (!chosen) {
    return {};
  }
  return {FoundEntry{*chosen, stat_of(join_host(dir, *chosen))}, {}};
}

Result<std::optional<std::string>> find_entry(const std::string& dir,
                                              const std::string& component) {
  const auto found = find_entry_with_stat(dir, component);
  if (!found.ok() || !found.value) {
    return {{}, found.fault};
  }
  return {found.value->name, {}};
}

Result<DosComponents> dos_components(std::string_view name) {
  return dos_components(name, read_current_directory());
}

Result<DosComponents> dos_components(std::string_view name,
                                     const CurrentDirectory& cwd) {
  if (name.size() >= 2 && name[1] == ':') {
    if (name[0] != 'C' && name[0] != 'c') {
      return {{}, Fault::Crit(Critical::kUnknownUnit)};
    }
    name.remove_prefix(2);
  }
  if (name.empty()) {
    return {{}, Fault::Code(kPathNotFound)};
  }
  DosComponents parts;
  if (!dos::is_separator(name.front())) {
    // A current directory that cannot be read (removed while the program
    // ran in it) has no path to start from: the name names nothing,
    // rather than something under the root.
    if (cwd.host.empty()) {
      return {{}, Fault::Code(kPathNotFound)};
    }
    parts = cwd.dos;
  }
  std::size_t i = 0;
  while (i < name.size()) {
    std::size_t j = i;
    while (j < name.size() && !dos::is_separator(name[j])) {
      ++j;
    }
    const std::string part(name.substr(i, j - i));
    if (part == "..") {
      if (parts.empty()) {
        return {{}, Fault::Code(kPathNotFound)};
      }
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  return {parts, {}};
}

Result<std::string> host_directory(const DosComponents& parts,
                                   std::size_t count,
                                   const CurrentDirectory& cwd) {
  // A path through the current directory, or through a directory above
  // it, starts at that very directory: ".." is the directory above the
  // current one, and a component that has no 8.3 form, or shares its 8.3
  // form with a sibling (DATA beside Data), is never found wrongly.
  std::size_t i = 0;
  if (!cwd.host.empty()) {
    while (i < count && i < cwd.dos.size() &&
           dos::upper_ascii(parts[i]) == cwd.dos[i]) {
      ++i;
    }
  }
  std::string dir = host_ancestor(cwd.host, i);
  for (; i < count; ++i) {
    const auto found = find_entry_with_stat(dir, parts[i]);
    if (!found.ok()) {
      return {{}, found.fault};
    }
    if (!found.value || !found.value->st ||
        !S_ISDIR(found.value->st->st_mode)) {
      return {{}, Fault::Code(kPathNotFound)};
    }
    dir = join_host(dir, found.value->name);
  }
  return {dir, {}};
}

Result<std::string> host_directory(std::string_view name,
                                   const CurrentDirectory& cwd) {
  const auto parts = dos_components(name, cwd);
  if (!parts.ok()) {
    return {{}, parts.fault};
  }
  return host_directory(parts.value, parts.value.size(), cwd);
}

Result<Target> locate(std::string_view path) {
  return locate(path, read_current_directory());
}

Result<Target> locate(std::string_view path, const CurrentDirectory& cwd) {
  // The NUL device named alone is the device wherever the program is, also
  // in a current directory that was removed.
  const bool drive = path.size() >= 2 && path[1] == ':';
  const std::string_view bare = drive ? path.substr(2) : path;
  if ((!drive || dos::upper_ascii(path.substr(0, 1)) == "C") &&
      bare.find_first_of(dos::kSeparators) == std::string_view::npos &&
      dos::is_null_device(bare)) {
    return {Target{"/dev", std::string(bare), std::nullopt}, {}};
  }
  const auto parts = dos_components(path, cwd);
  if (!parts.ok()) {
    return {{}, parts.fault};
  }
  if (parts.value.empty()) {
    return {{}, Fault::Code(kAccessDenied)};
  }
  const std::size_t count = parts.value.size() - 1;
  const auto dir = host_directory(parts.value, count, cwd);
  if (!dir.ok()) {
    return {{}, dir.fault};
  }
  Target t{dir.value, parts.value.back(), std::nullopt, std::nullopt};
  if (!dos::is_null_device(t.component)) {
    const auto found = find_entry_with_stat(t.dir, t.component);
    if (!found.ok()) {
      return {{}, found.fault};
    }
    if (found.value) {
      t.entry = found.value->name;
      t.st = found.value->st;
    }
  }
  return {t, {}};
}

}  // namespace host
