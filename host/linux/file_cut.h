// Cutting (or lengthening) a file of the Linux host to a size, with a
// failure that may not have been one checked against the file.
#ifndef HOST_FILE_CUT_H_
#define HOST_FILE_CUT_H_

#include <sys/types.h>
#include <unistd.h>

namespace host {

// Cuts or lengthens the file open on `fd` to `size` with `cut` (the
// system's ftruncate, or a stand-in): 0, or the errno of the failure. A
// failure other than a refusal is checked against the file's size, and a
// file that has the size asked for was cut: through some network shares a
// handle open for writing only has every cut reported as failed (EIO)
// although the file was cut, and taking that at its word would leave a
// rewrite half done.
int cut_file(int fd, off_t size, int (*cut)(int, off_t) = ::ftruncate);

}  // namespace host

#endif  // HOST_FILE_CUT_H_
