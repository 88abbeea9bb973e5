// What keeps TXTSWAP's copy from being taken for a text it is not, or
// thrown away while it holds the only whole text: an old copy checked
// before the copy is made, the copy checked to be this run's own, and the
// rewrite of the target marked and guarded until the target is whole.
#ifndef TXTSWAP_COPY_GUARD_H_
#define TXTSWAP_COPY_GUARD_H_

#include "common/text.h"

namespace txtswap {

// Before the copy is made. An old copy that a mark says holds a target's
// only whole text refuses the run (58, the refusal naming that target); a
// mark without its copy is deleted. A read-only old copy, which the copy
// could not replace, ends the run (75). An old copy that the copy of an
// existing target is to replace is deleted first (70 when that is
// refused), so that no copy after it is any but this run's; an old copy
// of another user is never read as the text of a missing target (53).
// True when the target is there to be copied.
bool prepare_copy(const common::Text& file_name);

// After the copy: when the target was there, the copy must be too, else
// the run ends with the error that names why it could not be made.
void check_copy_made(const common::Text& file_name, bool target_there);

// Opens the target for output on its channel for the rewrite, after the
// mark is set; the host then guards the rewrite.
void open_target(const common::Text& file_name);

// Closes every channel; once the target holds its whole new text, the
// guard ends and the mark goes.
void close_target();

// For the error report: a mark set for a rewrite that never opened the
// target is deleted (the target is whole).
void forget_unused_mark();

}  // namespace txtswap

#endif  // TXTSWAP_COPY_GUARD_H_
