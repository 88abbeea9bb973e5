// The open files of the Linux host: each handle with its descriptor and what
// the open found it open on, the calls on handles, and the one cut of a
// file that is put off until a later call could see it.
#ifndef HOST_LINUX_FILE_TABLE_H_
#define HOST_LINUX_FILE_TABLE_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "host/host.h"
#include "host/linux/descriptor.h"

namespace host {

class FileTable {
 public:
  FileTable() = default;
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  ~FileTable() = default;

  // Takes a freshly opened descriptor (or -1, with errno set) as a handle;
  // what it is open on is looked at once, here. A handle `write_only` is
  // not read, whatever the descriptor allows.
  Result<Handle> adopt(int fd, bool write_only = false);
  // The descriptor behind a handle, or -1.
  [[nodiscard]] int fd_of(Handle h) const;
  [[nodiscard]] bool contains(Handle h) const { return files_.contains(h); }
  // True when an ordinary file is open on a handle already, perhaps under
  // another name (a link): writing it would change what is being read.
  [[nodiscard]] bool held_open(const struct stat& st) const;
  [[nodiscard]] bool is_device(Handle h) const;

  Result<std::size_t> read(Handle h, std::span<std::uint8_t> buf);
  Result<std::size_t> write(Handle h, std::span<const std::uint8_t> buf);
  Result<std::int64_t> seek(Handle h, std::int64_t offset, Whence whence);
  Fault append_writes(Handle h);
  Fault truncate(Handle h);
  Fault close(Handle h);
  // Takes a handle out of the table and hands its descriptor over, open
  // (for a replacement, named before or after its descriptor is closed).
  Descriptor take(Handle h);

  // Carries out the pending cut, if any. Its fault is given back when the
  // cut is of the handle of the calling call, else kept for that handle's
  // next write or close.
  Fault settle_cut(Handle caller = -1);
  // Carries out a pending cut of the file that stat describes (a file about
  // to be opened or deleted).
  void settle_cut_of(const std::optional<struct stat>& st);
  // Before the rest of one file is copied to another: a pending cut of
  // either carried out, its fault given back when it is of `to`.
  Fault settle_cut_before_copy(Handle from, Handle to);

 private:
  // An open handle: its descriptor, and what it is open on as the open
  // found it (a character device; the file's device and inode numbers).
  struct OpenFile {
    Descriptor fd;
    bool device = false;
    bool regular = false;
    dev_t dev = 0;
    ino_t ino = 0;
    // A cut of the file that failed when it was carried out for another
    // call, given at the handle's next write or close.
    Fault cut_failure{};
    // Opened for writing only, whatever the descriptor allows: not read.
    bool write_only = false;
  };

  // A file cut short of its end (a write of zero bytes) with the old bytes
  // still there, until the next call. When that call is a write on the
  // handle that reaches the old end, the write lands on the old bytes in
  // place and nothing is left to cut: a short text rewritten in one write
  // frees no block of the file, and freeing the blocks of a file that has
  // reached the disk and taking new ones costs the file system many times
  // what writing over them does. Any other call that could see the
  // difference (a shorter write, another call on a handle of that file,
  // its close, an open or deletion of that file, a program started, the
  // end) has the file cut first. So the file holds, between two calls,
  // what it would if cut at once, and it is never cut part of the way
  // through a rewrite: a cut inside a block of the page cache clears the
  // rest of that block, which a reader of the file at that moment could
  // see as zero bytes amid the text.
  struct PendingCut {
    Handle handle = -1;
    off_t at = 0;        // the position of the cut
    off_t old_size = 0;  // where the file ended when the cut was asked
  };

  // The descriptor of a handle for a call on it, a cut pending on its file
  // carried out first: the cut's fault, or 6 for a handle not open.
  Result<int> settled_fd(Handle h);
  // True when a cut is pending on the file a handle is open on.
  [[nodiscard]] bool cut_pending_on(Handle h) const;

  std::map<Handle, OpenFile> files_;
  std::optional<PendingCut> cut_;
};

}  // namespace host

#endif  // HOST_LINUX_FILE_TABLE_H_
