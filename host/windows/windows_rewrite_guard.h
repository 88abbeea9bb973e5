// The guard of a file rewritten from a whole copy of its old text on
// Windows: handles of its own on copy and target, and the old text put back
// (the mark deleted) at the program's end or from the console's control
// handler, which holds the main thread still while it does so.
#ifndef HOST_WINDOWS_REWRITE_GUARD_H_
#define HOST_WINDOWS_REWRITE_GUARD_H_

#include <windows.h>

#include <string>

namespace host::windows_rewrite_guard {

// Guards the rewrite of the file open on `target` from the one open on
// `copy` (both duplicated here), marked by the file `mark`. False, with
// nothing guarded, when a handle cannot be duplicated.
bool arm(HANDLE copy, HANDLE target, const std::wstring& mark);
// The rewrite is done: nothing is put back, the mark is deleted.
void finish_rewrite();
// While armed: puts the old text back now and deletes the mark when that is
// done; then disarms. Called from the main thread at the program's end.
void put_back_now();
// The same from the console's control handler: the main thread is held
// still first, for good (the program is ending), so that it writes nothing
// more. Does nothing when nothing is guarded.
void put_back_on_event();

}  // namespace host::windows_rewrite_guard

#endif  // HOST_WINDOWS_REWRITE_GUARD_H_
