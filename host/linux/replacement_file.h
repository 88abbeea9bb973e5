// A file that replaces a name as a whole on Linux: written without a name
// (an unnamed file of the directory) and linked under the name only when
// complete, or, where the file system has no unnamed files, written under a
// hidden name that a terminating signal removes.
#ifndef HOST_REPLACEMENT_FILE_H_
#define HOST_REPLACEMENT_FILE_H_

#include <string>

namespace host {

class ReplacementFile {
 public:
  // A replacement of nothing (for the NUL device): naming it does nothing.
  ReplacementFile() = default;
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&& other) noexcept;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // A file not yet named is removed.
  ~ReplacementFile();

  // Makes the new file for `name` in the host directory `dir`, writable,
  // with ordinary permissions; `unnamed` false skips the unnamed file. The
  // descriptor (which the caller owns and closes), or -1 with errno set.
  int open(const std::string& dir, const std::string& name,
           bool unnamed = true);
  // True while the file has no name at all: it must be named before its
  // descriptor is closed, and a named one only after.
  [[nodiscard]] bool unnamed() const { return unnamed_; }
  // Gives the file open on fd its name, replacing what stood there; 0, or
  // the errno of the refusal (the file is then still unnamed or hidden).
  int give_name(int fd);
  // Takes the name away again (after a failed close of the descriptor).
  void remove_name();

 private:
  void release();
  // Replaces the taken name by the unnamed file open on fd, through a
  // hidden link renamed over it; 0 or the errno.
  [[nodiscard]] int replace_by_hidden_link(int fd) const;

  int dir_fd_ = -1;
  std::string dir_;
  std::string name_;
  std::string hidden_;  // the hidden name while there is one
  int slot_ = -1;       // the signal handlers' record of the hidden name
  bool unnamed_ = false;
  bool named_ = false;
};

}  // namespace host

#endif  // HOST_REPLACEMENT_FILE_H_
