// The read-only attribute and the entries that are no files, as the Linux
// host tells them from a stat(2) and the access the user has.
#include "host/linux/entry_rules.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace host {

bool read_only(const struct stat& st, const std::string& path) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return true;
  }
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
         errno == EACCES;
}

bool not_a_file(const struct stat& st, OpenMode mode) {
  if (S_ISREG(st.st_mode)) {
    return false;
  }
  return !S_ISCHR(st.st_mode) || mode != OpenMode::kWrite;
}

}  // namespace host
