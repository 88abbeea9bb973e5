// DOS paths on the Linux directory tree: drive C: is the root "/", each DOS
// component names the host entry whose own name matches it without regard
// to case, or else the entry whose derived 8.3 name equals it.
#ifndef HOST_LINUX_LINUX_PATHS_H_
#define HOST_LINUX_LINUX_PATHS_H_

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace host {

using DosComponents = std::vector<std::string>;

std::string join_host(const std::string& dir, const std::string& name);
// The first count components joined with "\".
std::string join_dos(const DosComponents& parts, std::size_t count);

// stat(2) of a path (following links), or nothing.
std::optional<struct stat> stat_of(const std::string& path);

// The process's current directory, or "" when it cannot be read.
std::string current_host_directory();

// The current directory as a host path ("" when it cannot be read) and as
// DOS components: each host component as its 8.3 name, or upper-cased as it
// is when it cannot be formed as one (the lookup still finds it again by its
// own name). Asked of the system once and handed to every lookup of a call.
struct CurrentDirectory {
  std::string host;
  DosComponents dos;
};
CurrentDirectory read_current_directory();

// The names in a host directory, "." and ".." left out.
Result<std::vector<std::string>> directory_names(const std::string& dir);

// The entry of host directory dir that a DOS name component names: an entry
// whose own name, upper-cased, equals the component wins over one whose
// derived 8.3 name does; among equals the smallest host name is taken, so
// the choice does not depend on the order of the directory. Nothing when no
// entry matches.
Result<std::optional<std::string>> find_entry(const std::string& dir,
                                              const std::string& component);

// An entry found, with its stat(2) when it could be taken.
struct FoundEntry {
  std::string name;
  std::optional<struct stat> st = std::nullopt;
};
// As find_entry, with the stat of the entry found: the very name is tried
// first, and only when it is not there is the directory read, once.
Result<std::optional<FoundEntry>> find_entry_with_stat(
    const std::string& dir, const std::string& component);

// A DOS path as components from the root: an optional "C:" (another drive
// is an unknown unit), "\" or "/" between components, a relative path taken
// from the current directory, "." and ".." resolved (".." above the root is
// path not found). An empty path is path not found, and so is a relative
// one while the current directory cannot be read (it was removed).
Result<DosComponents> dos_components(std::string_view name,
                                     const CurrentDirectory& cwd);
Result<DosComponents> dos_components(std::string_view name);

// The host directory that the first count components name; path not found
// when one is missing or not a directory. A path through the current
// directory's DOS form starts at the current directory itself, so that only
// the directories below it are looked up, each once.
Result<std::string> host_directory(const DosComponents& parts,
                                   std::size_t count,
                                   const CurrentDirectory& cwd);
// The host directory that a whole DOS path names.
Result<std::string> host_directory(std::string_view name,
                                   const CurrentDirectory& cwd);

// What a file call on a DOS name works on: the host directory, the DOS last
// component and the host entry it names, if there is one (never for NUL),
// with what stat(2) said of it (following links; nothing for a link that
// leads nowhere).
struct Target {
  std::string dir;
  std::string component;
  std::optional<std::string> entry;
  std::optional<struct stat> st = std::nullopt;

  [[nodiscard]] std::string host_path() const {
    return join_host(dir, entry.value_or(component));
  }
};

// The target of a DOS name; path not found when a directory on the way is
// missing, access denied for the root itself. The directory that holds the
// entry is read at most once.
Result<Target> locate(std::string_view path, const CurrentDirectory& cwd);
Result<Target> locate(std::string_view path);

}  // namespace host

#endif  // HOST_LINUX_LINUX_PATHS_H_
