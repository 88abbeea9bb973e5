// The process's environment as the Windows host hands it on: the block of
// wide "NAME=value" entries, one variable by name, and the block the
// command interpreter is started with.
#ifndef HOST_WINDOWS_ENVIRONMENT_H_
#define HOST_WINDOWS_ENVIRONMENT_H_

#include <optional>
#include <string>
#include <vector>

namespace host {

// The environment block of the process as wide "NAME=value" entries.
std::vector<std::wstring> wide_environment();

// The value of a variable; nothing when it is not set or empty.
std::optional<std::wstring> variable(const wchar_t* name);

// The environment for the interpreter: the program's own, with COPY told
// not to ask before it overwrites (behind "> NUL" the question would wait
// unseen for an answer). As a block for CreateProcessW: each entry ended by
// a 0, the block by another.
std::wstring child_environment();

}  // namespace host

#endif  // HOST_WINDOWS_ENVIRONMENT_H_
