// The calls on the handles of the Linux host: reads and writes retried
// after a signal, a full disk as a short write, and the cut of a file put
// off while a write could still land on its old bytes in place.
#include "host/linux/file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "host/linux/file_cut.h"
#include "host/linux/linux_faults.h"

namespace host {

Result<Handle> FileTable::adopt(int fd, bool write_only) {
  if (fd < 0) {
    return {-1, fault_from_errno(errno)};
  }
  OpenFile file{Descriptor(fd)};
  // Its size as the file server has it now: a file another machine has
  // just rewritten is read to its new end.
  struct statx fresh {};
  (void)::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE,
                &fresh);
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    file.device = S_ISCHR(st.st_mode);
    file.regular = S_ISREG(st.st_mode);
    file.dev = st.st_dev;
    file.ino = st.st_ino;
  }
  file.write_only = write_only;
  files_.insert_or_assign(fd, std::move(file));
  return {fd, {}};
}

int FileTable::fd_of(Handle h) const {
  const auto it = files_.find(h);
  return it == files_.end() ? -1 : it->second.fd.get();
}

bool FileTable::held_open(const struct stat& st) const {
  if (!S_ISREG(st.st_mode)) {
    return false;
  }
  return std::any_of(files_.begin(), files_.end(), [&st](const auto& entry) {
    const OpenFile& open = entry.second;
    return open.regular && open.dev == st.st_dev && open.ino == st.st_ino;
  });
}

bool FileTable::is_device(Handle h) const {
  const auto it = files_.find(h);
  return it != files_.end() && it->second.device;
}

Result<int> FileTable::settled_fd(Handle h) {
  if (cut_pending_on(h)) {
    if (const Fault cut = settle_cut(h); !cut.ok()) {
      return {-1, cut};
    }
  }
  const int fd = fd_of(h);
  if (fd < 0) {
    return {-1, Fault::Code(kInvalidHandle)};
  }
  return {fd, {}};
}

Result<std::size_t> FileTable::read(Handle h, std::span<std::uint8_t> buf) {
  const auto fd = settled_fd(h);
  if (!fd.ok()) {
    return {0, fd.fault};
  }
  if (files_.at(h).write_only) {
    return {0, fault_from_errno(EACCES, Missing::kFile, is_device(h))};
  }
  for (;;) {
    const ssize_t n = ::read(fd.value, buf.data(), buf.size());
    if (n >= 0) {
      return {static_cast<std::size_t>(n), {}};
    }
    if (errno != EINTR) {
      // A descriptor opened for writing only is DOS's access denied.
      const int err = errno == EBADF ? EACCES : errno;
      return {0, fault_from_errno(err, Missing::kFile, is_device(h))};
    }
  }
}

Result<std::size_t> FileTable::write(Handle h,
                                     std::span<const std::uint8_t> buf) {
  const auto it = files_.find(h);
  if (it == files_.end()) {
    return {0, Fault::Code(kInvalidHandle)};
  }
  if (!it->second.cut_failure.ok()) {
    return {0, std::exchange(it->second.cut_failure, Fault{})};
  }
  // A write that reaches the old end lands on the old bytes in place (and
  // if it stops short, the file is cut where it stopped); any other write
  // has the file cut first.
  bool in_place = false;
  if (cut_ && cut_->handle == h &&
      cut_->at + static_cast<off_t>(buf.size()) >= cut_->old_size) {
    in_place = true;
    cut_->old_size = cut_->at + static_cast<off_t>(buf.size());
  } else if (cut_pending_on(h)) {
    if (const Fault cut = settle_cut(h); !cut.ok()) {
      return {0, cut};
    }
  }
  const int fd = it->second.fd.get();
  std::size_t done = 0;
  Fault failed{};
  while (done < buf.size()) {
    const ssize_t n = ::write(fd, buf.data() + done, buf.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
      break;  // no more room: a short write, DOS's disk full
    }
    const int err = errno == EBADF ? EACCES : errno;
    failed = fault_from_errno(err, Missing::kFile, is_device(h));
    break;
  }
  if (in_place) {
    if (const Fault cut = settle_cut(h); !cut.ok() && failed.ok()) {
      failed = cut;
    }
  }
  return {done, failed};
}

Result<std::int64_t> FileTable::seek(Handle h, std::int64_t offset,
                                     Whence whence) {
  const auto fd = settled_fd(h);
  if (!fd.ok()) {
    return {0, fd.fault};
  }
  int how = SEEK_SET;
  if (whence == Whence::kCurrent) {
    how = SEEK_CUR;
  } else if (whence == Whence::kEnd) {
    how = SEEK_END;
    // The end as the file server has it now, not as this machine last saw
    // it: another machine may have lengthened the file since (a network
    // file system keeps sizes for a while).
    struct statx fresh {};
    (void)::statx(fd.value, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE,
                  &fresh);
  }
  const off_t pos = ::lseek(fd.value, static_cast<off_t>(offset), how);
  if (pos < 0) {
    if (errno == EINVAL) {
      return {0, Fault::Code(kSeekError)};
    }
    return {0, fault_from_errno(errno, Missing::kFile, is_device(h))};
  }
  return {static_cast<std::int64_t>(pos), {}};
}

Fault FileTable::append_writes(Handle h) {
  const auto fd = settled_fd(h);
  if (!fd.ok()) {
    return fd.fault;
  }
  const int flags = ::fcntl(fd.value, F_GETFL);
  if (flags < 0 || ::fcntl(fd.value, F_SETFL, flags | O_APPEND) != 0) {
    return fault_from_errno(errno, Missing::kFile, is_device(h));
  }
  return {};
}

Fault FileTable::truncate(Handle h) {
  const auto settled = settled_fd(h);
  if (!settled.ok()) {
    return settled.fault;
  }
  const int fd = settled.value;
  if (is_device(h)) {
    return {};
  }
  const off_t pos = ::lseek(fd, 0, SEEK_CUR);
  // A file open for writing (not for appending, where writes would land
  // after the old bytes) that reaches past the position has its cut put
  // off; anything else is cut, or lengthened, at once.
  const int flags = ::fcntl(fd, F_GETFL);
  struct stat st {};
  if (pos >= 0 && flags >= 0 && (flags & O_ACCMODE) != O_RDONLY &&
      (flags & O_APPEND) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size > pos) {
    cut_ = PendingCut{h, pos, st.st_size};
    return {};
  }
  const int failed = pos < 0 ? errno : cut_file(fd, pos);
  if (failed != 0) {
    const int err = failed == EINVAL || failed == EBADF ? EACCES : failed;
    return fault_from_errno(err);
  }
  return {};
}

Fault FileTable::close(Handle h) {
  const Fault settled = cut_pending_on(h) ? settle_cut(h) : Fault{};
  const auto it = files_.find(h);
  if (it == files_.end()) {
    return Fault::Code(kInvalidHandle);
  }
  const bool device = it->second.device;
  const Fault cut = settled.ok() ? it->second.cut_failure : settled;
  const int err = it->second.fd.close();
  files_.erase(it);
  if (!cut.ok()) {
    return cut;
  }
  return fault_from_errno(err, Missing::kFile, device);
}

Descriptor FileTable::take(Handle h) {
  const auto it = files_.find(h);
  if (it == files_.end()) {
    return Descriptor(-1);
  }
  Descriptor fd = std::move(it->second.fd);
  files_.erase(it);
  return fd;
}

bool FileTable::cut_pending_on(Handle h) const {
  if (!cut_) {
    return false;
  }
  if (h == cut_->handle) {
    return true;
  }
  const auto it = files_.find(h);
  const auto cut = files_.find(cut_->handle);
  return it != files_.end() && cut != files_.end() && it->second.regular &&
         it->second.dev == cut->second.dev && it->second.ino == cut->second.ino;
}

void FileTable::settle_cut_of(const std::optional<struct stat>& st) {
  if (!cut_ || !st) {
    return;
  }
  const auto cut = files_.find(cut_->handle);
  if (cut != files_.end() && cut->second.dev == st->st_dev &&
      cut->second.ino == st->st_ino) {
    settle_cut();
  }
}

Fault FileTable::settle_cut_before_copy(Handle from, Handle to) {
  if (cut_pending_on(from) || cut_pending_on(to)) {
    return settle_cut(to);
  }
  return {};
}

Fault FileTable::settle_cut(Handle caller) {
  if (!cut_) {
    return {};
  }
  const PendingCut cut = *cut_;
  cut_.reset();
  const auto it = files_.find(cut.handle);
  if (it == files_.end()) {
    return {};
  }
  const int fd = it->second.fd.get();
  // The writes since the cut went on from its position, so the file ends
  // where they stopped; past the old end there is nothing left to cut.
  const off_t pos = ::lseek(fd, 0, SEEK_CUR);
  if (pos >= 0 && pos >= cut.old_size) {
    return {};
  }
  const int failed = pos < 0 ? errno : cut_file(fd, pos);
  if (failed != 0) {
    const int err = failed == EINVAL || failed == EBADF ? EACCES : failed;
    if (cut.handle == caller) {
      return fault_from_errno(err);
    }
    it->second.cut_failure = fault_from_errno(err);
  }
  return {};
}

}  // namespace host
