// Drive C: and its directories on the Linux host: the current directory
// (read from the system only when it may have changed), and the calls that
// make, remove and change into directories under their DOS names.
#ifndef HOST_LINUX_DIRECTORIES_H_
#define HOST_LINUX_DIRECTORIES_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/linux/linux_paths.h"

namespace host {

class Directories {
 public:
  Directories() = default;
  Directories(const Directories&) = delete;
  Directories& operator=(const Directories&) = delete;
  ~Directories() = default;

  // The current directory every lookup of a name starts from.
  const CurrentDirectory& cwd();
  Result<std::string> current_directory(char drive);
  Fault make_directory(std::string_view name);
  Fault remove_directory(std::string_view name);
  Fault change_directory(std::string_view name);
  // The host directories of the files `beside` (DOS full names), for a
  // turn taken beside them: a link followed to the directory of the file
  // it names; a file whose directory is missing left out.
  std::vector<std::string> directories_of(std::span<const std::string> beside);

 private:
  // The current directory, asked of the system when a name is first looked
  // up, when the program asks for it and after each change of it: every
  // lookup of a name starts from it without asking again. Only this host
  // changes the process's current directory.
  std::optional<CurrentDirectory> cwd_;
};

}  // namespace host

#endif  // HOST_LINUX_DIRECTORIES_H_
