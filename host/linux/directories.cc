// The directory calls of the Linux host: a directory made under its DOS
// name, the current one refused for removal with DOS's own code, and the
// current directory asked of the system again after each change.
#include "host/linux/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/dos_names.h"
#include "host/linux/linux_faults.h"

namespace host {

const CurrentDirectory& Directories::cwd() {
  if (!cwd_) {
    cwd_ = read_current_directory();
  }
  return *cwd_;
}

Result<std::string> Directories::current_directory(char drive) {
  if (drive != 'C' && drive != 'c') {
    return {{}, Fault::Crit(Critical::kUnknownUnit)};
  }
  cwd_ = read_current_directory();
  if (cwd_->host.empty()) {
    return {{}, fault_from_errno(errno, Missing::kPath)};
  }
  return {join_dos(cwd_->dos, cwd_->dos.size()), {}};
}

Fault Directories::make_directory(std::string_view name) {
  const auto parts = dos_components(name, cwd());
  if (!parts.ok()) {
    return parts.fault;
  }
  if (parts.value.empty()) {
    return Fault::Code(kAccessDenied);  // the root exists
  }
  const std::size_t count = parts.value.size() - 1;
  const auto dir = host_directory(parts.value, count, cwd());
  if (!dir.ok()) {
    return dir.fault;
  }
  // A name that is taken is refused as DOS refuses it, access denied. A
  // folder that cannot be listed (one the user may write but not read) is
  // asked by the make itself, which finds the very name taken.
  const auto existing = find_entry(dir.value, parts.value.back());
  if (!existing.ok() && existing.fault.code != kAccessDenied) {
    return existing.fault;
  }
  if (existing.ok() && existing.value) {
    return Fault::Code(kAccessDenied);
  }
  // DOS stores the name upper-cased and cut to 8.3.
  const auto dos = dos::dos_name_of(parts.value.back());
  if (!dos) {
    return Fault::Code(kPathNotFound);
  }
  if (::mkdir(join_host(dir.value, *dos).c_str(), 0777) != 0) {
    return directory_change_refused(errno);
  }
  return {};
}

Fault Directories::remove_directory(std::string_view name) {
  const auto dir = host_directory(name, cwd());
  if (!dir.ok()) {
    return dir.fault;
  }
  // DOS refuses to remove the current directory with a code of its own; a
  // directory that holds it is not empty, which rmdir reports.
  std::vector<char> real(PATH_MAX + 1);
  const std::string target =
      ::realpath(dir.value.c_str(), real.data()) != nullptr ? real.data()
                                                            : dir.value;
  if (cwd().host == target) {
    return Fault::Code(kCurrentDirectory);
  }
  if (::rmdir(dir.value.c_str()) != 0) {
    return directory_change_refused(errno);
  }
  return {};
}

Fault Directories::change_directory(std::string_view name) {
  const auto dir = host_directory(name, cwd());
  if (!dir.ok()) {
    return dir.fault;
  }
  if (::chdir(dir.value.c_str()) != 0) {
    return fault_from_errno(errno, Missing::kPath);
  }
  cwd_.reset();
  return {};
}

std::vector<std::string> Directories::directories_of(
    std::span<const std::string> beside) {
  std::vector<std::string> dirs;
  for (const std::string& name : beside) {
    const auto t = locate(name, cwd());
    if (!t.ok()) {
      continue;  // no such directory: nothing there to take turns on
    }
    std::string dir = t.value.dir;
    // A link is the file it names: the turn is taken beside that file.
    if (t.value.entry && t.value.st) {
      std::vector<char> real(PATH_MAX + 1);
      if (::realpath(t.value.host_path().c_str(), real.data()) != nullptr) {
        const std::string path(real.data());
        const std::size_t slash = path.rfind('/');
        dir = slash == 0 ? std::string("/") : path.substr(0, slash);
      }
    }
    dirs.push_back(std::move(dir));
  }
  return dirs;
}

}  // namespace host
