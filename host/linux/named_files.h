// The Linux host's file calls on DOS names: each name looked up under its
// 8.3 form, a pending cut of the file it finds carried out first, and what
// it finds opened into the file table, deleted, listed or asked about.
#ifndef HOST_LINUX_NAMED_FILES_H_
#define HOST_LINUX_NAMED_FILES_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/linux/directories.h"
#include "host/linux/file_table.h"
#include "host/linux/linux_paths.h"

namespace host {

class NamedFiles {
 public:
  NamedFiles(FileTable& files, Directories& directories)
      : files_(files), directories_(directories) {}
  NamedFiles(const NamedFiles&) = delete;
  NamedFiles& operator=(const NamedFiles&) = delete;
  ~NamedFiles() = default;

  // As the host calls of the same names.
  Result<Handle> open_file(std::string_view path, OpenMode mode);
  Result<Handle> create_file(std::string_view path);
  Result<Handle> open_or_create_file(std::string_view path);
  Fault delete_file(std::string_view path);
  Result<std::vector<std::string>> find_files(std::string_view pattern);
  Result<Attributes> attributes(std::string_view path);
  Fault make_ordinary(std::string_view path);
  bool same_file(std::string_view a, std::string_view b);

 private:
  const CurrentDirectory& cwd() { return directories_.cwd(); }
  // Opens what a DOS name was found to be.
  Result<Handle> open_target(const Target& t, OpenMode mode);
  // Opens a file for writing only.
  Result<Handle> open_for_writing(const std::string& host_path);

  FileTable& files_;
  Directories& directories_;
};

}  // namespace host

#endif  // HOST_LINUX_NAMED_FILES_H_
