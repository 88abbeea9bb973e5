// The two ways TXTSWAP rewrites the lines of the copy into the target: every
// case-blind occurrence of the find text replaced by the replacement text,
// or the empty lines dropped. Every line written ends in CR LF.
#ifndef TXTSWAP_LINE_REWRITING_H_
#define TXTSWAP_LINE_REWRITING_H_

#include "common/text.h"

namespace txtswap {

// Appends the rewritten line to output in one pass over the line's bytes:
// each place where the line, raised to upper case for a to z only, holds
// the find text becomes the replacement text; the scan goes on behind the
// match, so matches never overlap, and a match never reaches past the end
// of the line. All other bytes are copied as they are. With an empty find
// text every position matches without moving, so a line that is not empty
// grows by the replacement text until the text store is full (error 14).
void rewrite_line(const common::Text& line, const common::Text& find,
                  const common::Text& replacement, common::Text& output);

// Rewrites every line of the copy (open for input on channel 1) onto the
// target (open for output on channel 2). Closes nothing.
void replace_lines(const common::Text& find, const common::Text& replacement);

// Copies the lines of the copy that are not empty to the file, on channels
// of its own, and closes all channels. The copy is checked as for
// `check_copy_for_replacing` before the file is opened for output.
void remove_blank_lines(const common::Text& file_name);

// Called with the copy open on channel 1 and before the target is opened:
// raises, while the target still holds what it held, the error the rewrite
// would meet. A copy that is not text (a NUL byte inside its text, or
// anything but padding after its first Ctrl-Z) is 62; a line that cannot be
// read or rewritten within the text limits raises its error (14), as it
// would in the rewrite; with an empty find text that is the first line
// that is not empty, whose rewrite grows until the store is full. Leaves
// the copy open to be read from its start.
void check_copy_for_replacing(const common::Text& find,
                              const common::Text& replacement);

}  // namespace txtswap

#endif  // TXTSWAP_LINE_REWRITING_H_
