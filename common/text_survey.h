// A look over the whole text of an input channel before a program commits
// to rewriting it: how long its longest line is, and whether the file holds
// anything that reading it as text would silently drop.
#ifndef COMMON_TEXT_SURVEY_H_
#define COMMON_TEXT_SURVEY_H_

#include <cstddef>

namespace common {

struct TextSurvey {
  // A line, as `read_line` delivers it (no line end), longer than the
  // bytes allowed.
  bool longer_line = false;
  // A NUL byte inside the text, or a byte other than NUL, Ctrl-Z, CR and
  // LF after the first Ctrl-Z: reading the file as text would lose those
  // bytes. The padding old editors and tools left after the last line (any
  // run of NUL, Ctrl-Z, CR and LF bytes after the last line's end, or
  // after the first Ctrl-Z) counts as text: reading drops its NULs, shapes
  // lines of its CR and LF bytes until a Ctrl-Z, and ends at that Ctrl-Z.
  bool foreign_bytes = false;
};

// Reads the channel's file from its read position to its physical end
// (past a Ctrl-Z) and puts the read position back where it was; lines of
// up to `longest_allowed` bytes are not measured exactly. The
// channel must be open for input on a disk file; refusals of the system
// are the numbered errors of reading.
TextSurvey survey_text(int number, std::size_t longest_allowed);

}  // namespace common

#endif  // COMMON_TEXT_SURVEY_H_
