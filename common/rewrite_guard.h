// The guard of a file rewritten from a whole copy of its old text: a mark,
// a small file beside the copy that names the target, set before the
// target is opened for output and removed once the target holds a whole
// text again, and the host's promise to put the old text back when the
// program ends part of the way through the rewrite.
#ifndef COMMON_REWRITE_GUARD_H_
#define COMMON_REWRITE_GUARD_H_

#include <string>

#include "common/text.h"

namespace common {

// Writes the mark: one line, the target's full name (a file there is
// replaced). A refusal raises the error that names its cause, as for a
// copy (`raise_copy_fault`); the mark may then stand part-written.
void write_mark(const Text& mark, const std::string& target);

// The first line of a mark (at most 255 bytes of it), read without raising
// anything: empty when it cannot be read.
std::string read_mark(const Text& mark);

// Deletes a file named by its full name without raising anything, for the
// error path; the refusal is not asked for.
void delete_quietly(const std::string& full_name);

// Input channel `copy` holds the old text of the file open on output
// channel `target`, marked by `mark`: until `end_rewrite_guard`, the end
// of the program puts that text back and deletes the mark. False when the
// host cannot (the mark alone then tells a later run).
bool guard_rewrite(int copy, int target, const Text& mark);
// The target holds its whole new text: nothing is to be put back, and
// the host deletes the mark.
void end_rewrite_guard();

}  // namespace common

#endif  // COMMON_REWRITE_GUARD_H_
