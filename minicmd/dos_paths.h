// DOS names of the interpreter's command line found in the host directory
// tree as the programs find them: drive C: is the root, "\" separates,
// entries are looked up case-insensitively under their 8.3 names, an exact
// match winning over a derived one.
#ifndef MINICMD_DOS_PATHS_H_
#define MINICMD_DOS_PATHS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace minicmd {

// A DOS name taken apart: the host directory it starts from ("/" or "."),
// and its components in order (the last may hold "*" and "?").
struct DosName {
  std::string start;
  std::vector<std::string> components;
};

// Nothing for a drive other than C:.
std::optional<DosName> split_dos_name(std::string_view name);

// The host entry of directory `dir` seen under `component`: the entry of
// exactly that name, else the first (in byte order) whose 8.3 name is the
// component's. Nothing when there is none.
std::optional<std::string> find_entry(const std::string& dir,
                                      std::string_view component);

// The host path of a DOS name. Every directory on the way must exist; the
// last component must too when `last_must_exist`, otherwise a missing one
// is kept as written (the name a new file gets). Nothing when a part is
// missing or the drive is unknown.
std::optional<std::string> host_path(std::string_view name,
                                     bool last_must_exist);

// The host directory named by all but the last component, and that last
// component as written. Nothing when the directory is missing.
std::optional<std::pair<std::string, std::string>> host_directory_and_last(
    std::string_view name);

// The ordinary files of a directory whose 8.3 names match a DOS pattern
// ("*.BAT"), as host paths in byte order of their names.
std::vector<std::string> matching_files(const std::string& dir,
                                        std::string_view pattern);

// True when the last component of a DOS name is the NUL device ("NUL",
// "nul.txt", "C:\\DIR\\NUL").
bool names_null_device(std::string_view name);

// Joins a host directory and an entry name.
std::string join_path(const std::string& dir, const std::string& entry);

}  // namespace minicmd

#endif  // MINICMD_DOS_PATHS_H_
