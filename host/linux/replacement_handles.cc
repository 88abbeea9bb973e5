// Replacement files behind handles of the Linux host: made beside the name
// they are to take (an existing entry replaced only when it is an ordinary
// file that may be written and is not being read, or a link), the bytes
// copied in by the kernel where it can, named once complete.
#include "host/linux/replacement_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "dos/dos_names.h"
#include "host/linux/entry_rules.h"
#include "host/linux/linux_faults.h"

namespace host {

namespace {

// Copies the rest of in onto out with read and write, through a buffer of
// `block` bytes (made without setting them, so only what is read into it
// is touched); 0 or the errno.
int copy_by_reading(int in, int out, std::size_t block) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(block);
  for (;;) {
    const ssize_t r = ::read(in, buffer.get(), block);
    if (r < 0 && errno == EINTR) {
      continue;
    }
    if (r <= 0) {
      return r == 0 ? 0 : errno;
    }
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(r)) {
      const ssize_t w =
          ::write(out, buffer.get() + done, static_cast<std::size_t>(r) - done);
      if (w < 0 && errno == EINTR) {
        continue;
      }
      if (w <= 0) {
        return w == 0 ? ENOSPC : errno;
      }
      done += static_cast<std::size_t>(w);
    }
  }
}

}  // namespace

Result<Handle> ReplacementHandles::create(const Target& t) {
  if (dos::is_null_device(t.component)) {
    const auto h = files_.adopt(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (h.ok()) {
      replacements_.emplace(h.value, ReplacementFile());
    }
    return h;
  }
  std::string name;
  if (t.entry) {
    // What stands there is replaced only when it is an ordinary file that
    // may be written and is not being read, or a link, which is replaced
    // itself; anything else keeps its place.
    name = *t.entry;
    const std::string host_path = t.host_path();
    struct stat st {};
    if (::lstat(host_path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      if (!S_ISREG(st.st_mode) || read_only(st, host_path)) {
        return {-1, Fault::Code(kAccessDenied)};
      }
      if (files_.held_open(st)) {
        return {-1, Fault::Code(kSharingViolation)};
      }
    }
  } else {
    const auto dos = dos::dos_name_of(t.component);
    if (!dos) {
      return {-1, Fault::Code(kPathNotFound)};
    }
    name = *dos;
  }
  ReplacementFile file;
  const int fd = file.open(t.dir, name);
  if (fd < 0) {
    return {-1, fault_from_errno(errno, Missing::kPath)};
  }
  const auto h = files_.adopt(fd);
  replacements_.emplace(h.value, std::move(file));
  return h;
}

Fault ReplacementHandles::copy_rest(Handle from, Handle to) {
  if (const Fault cut = files_.settle_cut_before_copy(from, to); !cut.ok()) {
    return cut;
  }
  const int in = files_.fd_of(from);
  const int out = files_.fd_of(to);
  if (in < 0 || out < 0) {
    return Fault::Code(kInvalidHandle);
  }
  // The copy is readable by no more users than its source: a private file
  // copied into a shared directory stays private. Its owner keeps what the
  // copy was made with, so that the copy of a read-only file is no
  // read-only file that the next copy could not replace.
  struct stat source {};
  struct stat copy {};
  if (::fstat(in, &source) == 0 && ::fstat(out, &copy) == 0 &&
      S_ISREG(copy.st_mode)) {
    const mode_t allowed = (source.st_mode | S_IRWXU) & 0777;
    if ((copy.st_mode & 0777 & ~allowed) != 0) {
      ::fchmod(out, copy.st_mode & allowed);
    }
  }
  // A small file (a logon script) is read and written in one piece: the
  // kernel's copy from file to file sets up more than such a copy takes.
  // A larger one the kernel copies from file to file, so the bytes never
  // pass through the program; where it cannot (other file systems, a
  // device, an old kernel), from the first byte it did not copy on, they
  // are read and written.
  constexpr std::size_t kStep = std::size_t{1} << 30;
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  int err = 0;
  if (S_ISREG(source.st_mode) &&
      static_cast<std::size_t>(source.st_size) < kBlock) {
    err =
        copy_by_reading(in, out, static_cast<std::size_t>(source.st_size) + 1);
  } else {
    for (;;) {
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kStep, 0);
      if (n > 0 || (n < 0 && errno == EINTR)) {
        continue;
      }
      if (n == 0) {
        break;  // the end of the source
      }
      err = errno;
      if (err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP ||
          err == EBADF) {
        err = copy_by_reading(in, out, kBlock);
      }
      break;
    }
  }
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) {
    return Fault::Code(kDiskFull);
  }
  const int failed = err == EBADF ? EACCES : err;
  return fault_from_errno(failed, Missing::kFile, files_.is_device(to));
}

Fault ReplacementHandles::commit(Handle h) {
  const auto replacement = replacements_.find(h);
  if (!files_.contains(h) || replacement == replacements_.end()) {
    return Fault::Code(kInvalidHandle);
  }
  ReplacementFile& r = replacement->second;
  Descriptor fd = files_.take(h);
  int err = 0;
  if (r.unnamed()) {
    // An unnamed file must have its name before its last descriptor goes;
    // a close that fails afterwards takes the name away again.
    err = r.give_name(fd.get());
    const int closed = fd.close();
    if (err == 0 && closed != 0) {
      r.remove_name();
      err = closed;
    }
  } else {
    err = fd.close();
    if (err == 0) {
      err = r.give_name(-1);
    }
  }
  replacements_.erase(replacement);
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) {
    return Fault::Code(kDiskFull);
  }
  return fault_from_errno(err, Missing::kPath);
}

}  // namespace host
