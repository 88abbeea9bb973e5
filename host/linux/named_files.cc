// File calls on DOS names over Linux: a name that finds nothing yet is
// made under its DOS name (upper case, 8.3), a file held open or read-only
// is refused for writing, and only ordinary files and links are deleted.
#include "host/linux/named_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "dos/dos_names.h"
#include "host/linux/entry_rules.h"
#include "host/linux/linux_faults.h"

namespace host {

Result<Handle> NamedFiles::open_file(std::string_view path, OpenMode mode) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return {-1, t.fault};
  }
  files_.settle_cut_of(t.value.st);
  return open_target(t.value, mode);
}

Result<Handle> NamedFiles::open_target(const Target& t, OpenMode mode) {
  int flags = O_RDONLY;
  if (mode == OpenMode::kWrite) {
    flags = O_WRONLY;
  } else if (mode == OpenMode::kReadWrite) {
    flags = O_RDWR;
  }
  if (dos::is_null_device(t.component)) {
    return files_.adopt(::open("/dev/null", flags | O_CLOEXEC));
  }
  if (!t.entry) {
    return {-1, Fault::Code(kFileNotFound)};
  }
  const std::string host_path = t.host_path();
  // A link that leads nowhere is asked again, for the reason.
  const auto st = t.st ? t.st : stat_of(host_path);
  if (!st) {
    return {-1, fault_from_errno(errno)};
  }
  if (not_a_file(*st, mode) ||
      (mode != OpenMode::kRead &&
       (read_only(*st, host_path) || files_.held_open(*st)))) {
    return {-1, Fault::Code(kAccessDenied)};
  }
  if (mode == OpenMode::kWrite && S_ISREG(st->st_mode)) {
    return open_for_writing(host_path);
  }
  return files_.adopt(::open(host_path.c_str(), flags | O_CLOEXEC));
}

Result<Handle> NamedFiles::open_for_writing(const std::string& host_path) {
  // Read-write where the file may be read: through some network shares a
  // handle open for writing only has each cut of the file fail (slowly,
  // though the file is cut), where one open read-write has it succeed.
  // The handle still refuses to be read, as one open for writing only.
  int fd = ::open(host_path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) {
    fd = ::open(host_path.c_str(), O_WRONLY | O_CLOEXEC);
  }
  return files_.adopt(fd, true);
}

Result<Handle> NamedFiles::create_file(std::string_view path) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return {-1, t.fault};
  }
  files_.settle_cut_of(t.value.st);
  if (dos::is_null_device(t.value.component)) {
    return files_.adopt(::open("/dev/null", O_RDWR | O_CLOEXEC));
  }
  std::string host_path;
  if (t.value.entry) {
    host_path = t.value.host_path();
    const auto& st = t.value.st;
    if (st && (not_a_file(*st, OpenMode::kWrite) || read_only(*st, host_path) ||
               files_.held_open(*st))) {
      return {-1, Fault::Code(kAccessDenied)};
    }
  } else {
    // A new file gets the name as DOS holds it: upper case, 8.3.
    const auto name = dos::dos_name_of(t.value.component);
    if (!name) {
      return {-1, Fault::Code(kPathNotFound)};
    }
    host_path = join_host(t.value.dir, *name);
  }
  const int fd =
      ::open(host_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return {-1, fault_from_errno(errno, Missing::kPath)};
  }
  return files_.adopt(fd);
}

Result<Handle> NamedFiles::open_or_create_file(std::string_view path) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return {-1, t.fault};
  }
  files_.settle_cut_of(t.value.st);
  if (t.value.entry && t.value.st) {
    return open_target(t.value, OpenMode::kReadWrite);
  }
  if (dos::is_null_device(t.value.component)) {
    return files_.adopt(::open("/dev/null", O_RDWR | O_CLOEXEC));
  }
  // Missing (or a link to nothing yet): made without emptying, so that a
  // file another program makes at the same moment keeps its bytes.
  std::string host_path;
  if (t.value.entry) {
    host_path = t.value.host_path();
  } else {
    const auto name = dos::dos_name_of(t.value.component);
    if (!name) {
      return {-1, Fault::Code(kPathNotFound)};
    }
    host_path = join_host(t.value.dir, *name);
  }
  const int fd = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return {-1, fault_from_errno(errno, Missing::kPath)};
  }
  return files_.adopt(fd);
}

Fault NamedFiles::delete_file(std::string_view path) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return t.fault;
  }
  files_.settle_cut_of(t.value.st);
  if (dos::is_null_device(t.value.component)) {
    return Fault::Code(kAccessDenied);
  }
  if (!t.value.entry) {
    return Fault::Code(kFileNotFound);
  }
  const std::string host_path = t.value.host_path();
  // Only ordinary files are deleted (and links, also ones to nothing):
  // never a directory, a device, a pipe or a socket.
  const auto& st = t.value.st;
  if (st && (!S_ISREG(st->st_mode) || read_only(*st, host_path))) {
    return Fault::Code(kAccessDenied);
  }
  if (::unlink(host_path.c_str()) != 0) {
    return fault_from_errno(errno);
  }
  return {};
}

Result<std::vector<std::string>> NamedFiles::find_files(
    std::string_view pattern) {
  const auto parts = dos_components(pattern, cwd());
  if (!parts.ok()) {
    return {{}, parts.fault};
  }
  if (parts.value.empty()) {
    return {};
  }
  const std::size_t count = parts.value.size() - 1;
  const auto dir = host_directory(parts.value, count, cwd());
  if (!dir.ok()) {
    return {{}, dir.fault};
  }
  const auto names = directory_names(dir.value);
  if (!names.ok()) {
    return {{}, names.fault};
  }
  // Two host entries with one 8.3 name both appear; deleting the name twice
  // removes the one the lookup prefers first, then the other.
  const std::string prefix =
      "C:\\" + join_dos(parts.value, count) + (count > 0 ? "\\" : "");
  const std::string& wanted = parts.value.back();
  std::vector<std::string> out;
  for (const std::string& name : names.value) {
    const auto dos = dos::dos_name_of(name);
    if (!dos || !dos::wildcard_match(wanted, *dos)) {
      continue;
    }
    const auto st = stat_of(join_host(dir.value, name));
    if (st && S_ISREG(st->st_mode)) {
      out.push_back(prefix + *dos);
    }
  }
  std::sort(out.begin(), out.end());
  return {out, {}};
}

Result<Attributes> NamedFiles::attributes(std::string_view path) {
  const auto parts = dos_components(path, cwd());
  if (parts.ok() && parts.value.empty()) {
    return {Attributes{true, false}, {}};  // the root
  }
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return {{}, t.fault};
  }
  if (dos::is_null_device(t.value.component)) {
    return {};
  }
  // The lookup's own stat of the entry (following links; nothing for a
  // link that leads nowhere).
  const std::string host_path = t.value.host_path();
  const auto& st = t.value.st;
  if (!t.value.entry || !st) {
    return {{}, Fault::Code(kFileNotFound)};
  }
  return {Attributes{S_ISDIR(st->st_mode),
                     !S_ISDIR(st->st_mode) && read_only(*st, host_path),
                     st->st_uid != ::geteuid(),
                     !S_ISDIR(st->st_mode) && !S_ISREG(st->st_mode)},
          {}};
}

Fault NamedFiles::make_ordinary(std::string_view path) {
  const auto t = locate(path, cwd());
  if (!t.ok()) {
    return t.fault;
  }
  if (dos::is_null_device(t.value.component)) {
    return {};
  }
  const auto& st = t.value.st;
  if (!t.value.entry || !st || S_ISDIR(st->st_mode)) {
    return Fault::Code(kFileNotFound);
  }
  // Read-only is the only attribute a file has here: its owner may write
  // it again. A symbolic link is left as it is, and so is what it points
  // to.
  if ((st->st_mode & S_IWUSR) != 0) {
    return {};
  }
  const std::string host_path = t.value.host_path();
  struct stat own {};
  if (::lstat(host_path.c_str(), &own) != 0) {
    return fault_from_errno(errno);
  }
  if (S_ISREG(own.st_mode) &&
      ::chmod(host_path.c_str(), (own.st_mode & 07777) | S_IWUSR) != 0) {
    return fault_from_errno(errno);
  }
  return {};
}

bool NamedFiles::same_file(std::string_view a, std::string_view b) {
  const auto first = locate(a, cwd());
  const auto second = locate(b, cwd());
  if (!first.ok() || !second.ok() || !first.value.st || !second.value.st) {
    return false;
  }
  return first.value.st->st_dev == second.value.st->st_dev &&
         first.value.st->st_ino == second.value.st->st_ino;
}

}  // namespace host
