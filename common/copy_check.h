// The copy of a file as the command interpreter makes it, looked at from
// outside: whether a name finds a file, the old file a copy is to replace
// deleted first, and why a copy that did not come about could not be made.
#ifndef COMMON_COPY_CHECK_H_
#define COMMON_COPY_CHECK_H_

#include "common/text.h"
#include "host/host.h"

namespace common {

// What a name finds.
enum class Found : std::uint8_t {
  kNothing,      // no file (also a missing path, a drive that is not there)
  kFile,         // an ordinary file of this user
  kReadOnly,     // an ordinary file with the read-only attribute
  kOthersFile,   // an ordinary file of another user
  kOther,        // a directory, a device, a pipe
  kUnreachable,  // something the system may not be asked about (denied)
};
// What a name finds; a name the rules refuse finds nothing.
Found look_for(const Text& name);

// True when two names find one and the same file (under another name,
// through a link).
bool same_file(const Text& a, const Text& b);

// The error that names the cause of a refused step of a copy (or of a
// file made beside it): 53, 76, 70 for access denied, 67, 7, 61 for no
// room (for bytes or an entry), the device errors, else 57.
[[noreturn]] void raise_copy_fault(const host::Fault& f);

// Deletes the file a copy is to replace. A refusal is raised: 70 when the
// system denies it (a read-only or unchangeable file, a folder the user may
// not write, another user's file in a shared folder), the device errors,
// else 57.
void delete_old_file(const Text& name);

// Makes the copy of `source` under `destination` once more through the
// system, into a new file that is thrown away unnamed, and raises what
// refuses it: 53 a missing source, 76 a missing path, 70 access denied (to
// read the source or to make the copy), 67 too many open files, 61 no room
// (for the bytes, past a file size limit, or for an entry), 7 no memory,
// the device errors. When nothing refuses it now, 57: the copy failed all
// the same.
[[noreturn]] void raise_copy_refusal(const Text& source,
                                     const Text& destination);

}  // namespace common

#endif  // COMMON_COPY_CHECK_H_
