// Finding the DOS names of a command in the host directory tree: drive and
// separators, then each component looked up under its 8.3 name.
#include "minicmd/dos_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "host/dos_names.h"

namespace minicmd {

namespace {

// The names in a directory, in byte order; empty when it cannot be read.
std::vector<std::string> entries_of(const std::string& dir) {
  std::vector<std::string> names;
  // The unique_ptr closes the directory on every return; when opendir fails it holds null and the
  // deleter is not called.
  const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()),
                                              &::closedir);
  if (!d) {
    return names;
  }
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view name(e->d_name);
    // These two never come back as entries, since callers take "." and ".." as path steps and do
    // not look them up.
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  }
  // readdir promises no order; sorting makes the first match in find_entry, and the order of
  // matching_files, repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

bool exists(const std::string& path) {
  // lstat looks at the link itself, so a symbolic link whose target is missing still counts as an
  // entry.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_regular_file(const std::string& path) {
  // stat follows links, unlike exists: a link to an ordinary file passes, a dangling one does not.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The host directory of all components but the last.
std::optional<std::string> directory_of(const DosName& dos) {
  std::string dir = dos.start;
  // Written as i + 1 < size because size() - 1 would wrap round for a name without components.
  for (std::size_t i = 0; i + 1 < dos.components.size(); ++i) {
    const std::string& c = dos.components[i];
    if (c == "." || c == "..") {
      dir = join_path(dir, c);
      continue;
    }
    const auto entry = find_entry(dir, c);
    if (!entry) {
      return std::nullopt;
    }
    dir = join_path(dir, *entry);
  }
  return dir;
}

}  // namespace

std::optional<DosName> split_dos_name(std::string_view name) {
  // Only the drive prefix goes, so "C:\A" starts at "/" but "C:A" at the current directory.
  if (name.size() >= 2 && name[1] == ':') {
    if (host::upper_ascii(name.substr(0, 1)) != "C") {
      return std::nullopt;
    }
    name.remove_prefix(2);
  }
  DosName dos;
  dos.start =
      (!name.empty() && (name[0] == '\\' || name[0] == '/')) ? "/" : ".";
  std::string part;
  for (const char c : name) {
    if (c == '\\' || c == '/') {
      // Empty parts are dropped: "\A\\B\" gives "/" with A and B, and its closing separator leaves
      // no trace.
      if (!part.empty()) {
        dos.components.push_back(part);
      }
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) {
    dos.components.push_back(part);
  }
  return dos;
}

std::optional<std::string> find_entry(const std::string& dir,
                                      std::string_view component) {
  const std::string exact(component);
  // Tried first, so an exact name wins even when an earlier entry has the same 8.3 name.
  if (exists(join_path(dir, exact))) {
    return exact;
  }
  const auto wanted = host::dos_name_of(component);
  // Must come before the loop: two empty optionals compare equal, so an entry without a DOS name
  // would otherwise match.
  if (!wanted) {
    return std::nullopt;
  }
  for (const std::string& entry : entries_of(dir)) {
    if (host::dos_name_of(entry) == wanted) {
      return entry;
    }
  }
  return std::nullopt;
}

std::optional<std::string> host_path(std::string_view name,
                                     bool last_must_exist) {
  const auto split = host_directory_and_last(name);
  if (!split) {
    return std::nullopt;
  }
  const auto& [dir, last] = *split;
  // No lookup here, whatever last_must_exist says: "C:\" gives "/" itself, and ".." is left for
  // the host to resolve.
  if (last.empty() || last == "." || last == "..") {
    return last.empty() ? dir : join_path(dir, last);
  }
  if (const auto entry = find_entry(dir, last)) {
    return join_path(dir, *entry);
  }
  if (last_must_exist) {
    return std::nullopt;
  }
  return join_path(dir, last);
}

std::optional<std::pair<std::string, std::string>> host_directory_and_last(
    std::string_view name) {
  const auto dos = split_dos_name(name);
  if (!dos) {
    return std::nullopt;
  }
  const auto dir = directory_of(*dos);
  if (!dir) {
    return std::nullopt;
  }
  // back() on an empty vector is undefined, so a bare root or an empty name yields an empty last
  // component.
  const std::string last =
      dos->components.empty() ? std::string() : dos->components.back();
  return std::make_pair(*dir, last);
}

std::vector<std::string> matching_files(const std::string& dir,
                                        std::string_view pattern) {
  const std::string upper_pattern = host::upper_ascii(pattern);
  std::vector<std::string> out;
  for (const std::string& entry : entries_of(dir)) {
    const auto dos = host::dos_name_of(entry);
    const std::string path = join_path(dir, entry);
    // The file check comes last, so only entries whose names match cost a stat.
    if (dos && host::wildcard_match(upper_pattern, *dos) &&
        is_regular_file(path)) {
      out.push_back(path);
    }
  }
  return out;
}

bool names_null_device(std::string_view name) {
  // Judged by the name alone; the directories before it need not exist.
  const auto dos = split_dos_name(name);
  return dos && !dos->components.empty() &&
         host::is_null_device(dos->components.back());
}

std::string join_path(const std::string& dir, const std::string& entry) {
  // Dropping "." keeps relative names short: "." and "A" give "A", "/" and "A" give "/A", "D" and
  // "A" give "D/A". Otherwise dir must not be empty, as back() reads its last character.
  if (dir == ".") {
    return entry;
  }
  return dir.back() == '/' ? dir + entry : dir + "/" + entry;
}

}  // namespace minicmd
