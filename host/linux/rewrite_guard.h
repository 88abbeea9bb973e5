// The guard of a file rewritten from a whole copy of its old text on Linux:
// descriptors of its own on copy and target, and handlers of SIGINT,
// SIGTERM, SIGHUP and SIGQUIT that put the old text back and delete the
// mark before the signal ends the program as it would have.
#ifndef HOST_REWRITE_GUARD_H_
#define HOST_REWRITE_GUARD_H_

#include <string>

namespace host::rewrite_guard {

// Guards the rewrite of the file open on `target_fd` from the one open on
// `copy_fd` (both duplicated here), marked by the host file `mark_path`.
// False, with nothing guarded, when the descriptors cannot be duplicated
// or the path is too long.
bool arm(int copy_fd, int target_fd, const std::string& mark_path);
// Nothing is put back, the handlers are put away.
void disarm();
// The rewrite is done: disarmed and the mark deleted, the ending signals
// held until both are.
void finish_rewrite();
// While armed: puts the old text back now, the ending signals held until
// it is done, deletes the mark when it is; then disarms.
void put_back_now();

}  // namespace host::rewrite_guard

#endif  // HOST_REWRITE_GUARD_H_
