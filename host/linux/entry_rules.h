// What DOS makes of an entry of the Linux file system: whether it bears the
// read-only attribute, and whether it may be opened as a file at all.
#ifndef HOST_LINUX_ENTRY_RULES_H_
#define HOST_LINUX_ENTRY_RULES_H_

#include <sys/stat.h>

#include <string>

#include "host/host.h"

namespace host {

// DOS's read-only attribute: the file is not writable by this user. A file
// without any write permission counts as read-only for the superuser too.
bool read_only(const struct stat& st, const std::string& path);

// Entries that are not opened as files, refused as access denied: a
// directory; a pipe or socket, whose open and reads wait for another
// program; a block device. A character device may be written, as DOS
// writes to its devices, but not read: one such as the zero device never
// comes to an end.
bool not_a_file(const struct stat& st, OpenMode mode);

}  // namespace host

#endif  // HOST_LINUX_ENTRY_RULES_H_
