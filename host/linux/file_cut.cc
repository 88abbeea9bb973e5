// A file cut to a size, a failure of the cut checked against the file.
#include "host/linux/file_cut.h"

#include <sys/stat.h>

#include <cerrno>

#include "host/linux/linux_faults.h"

namespace host {

int cut_file(int fd, off_t size, int (*cut)(int, off_t)) {
  if (cut(fd, size) == 0) {
    return 0;
  }
  const int err = errno;
  struct stat st {};
  if (!refused_at_once(err) && ::fstat(fd, &st) == 0 && st.st_size == size) {
    return 0;
  }
  return err;
}

}  // namespace host
