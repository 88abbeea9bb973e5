// Writing all of a text to a descriptor of the Linux host, retrying what a
// signal or a partial write left over.
#ifndef HOST_LINUX_WRITE_ALL_H_
#define HOST_LINUX_WRITE_ALL_H_

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace host {

// False when not all of the bytes could be written (a terminal or standard
// output that went away has nowhere to report to, so most callers drop
// this).
inline bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace host

#endif  // HOST_LINUX_WRITE_ALL_H_
