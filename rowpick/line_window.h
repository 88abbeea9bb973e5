// The line window: reading the file on channel 1 up to two lines past the
// requested one while keeping only the last five lines read, and printing
// either the five numbered rows or the message that the file is too short.
#ifndef ROWPICK_LINE_WINDOW_H_
#define ROWPICK_LINE_WINDOW_H_

#include <cstdint>

#include "common/text.h"
#include "rowpick/program_values.h"

namespace rowpick {

// Moves every line up by one slot (slot 1 is dropped) and puts newest into
// slot 5.
void move_window_up(Window& window, common::Text newest);

// Reads lines while the file has more and no more than requested line + 2
// have been read; the window then holds the last five of them.
void read_window();

// True when the file ended before the requested line.
bool file_too_short();

// "Invalid - File only contains" with the count of lines read and "lines.".
void print_too_short();

// The five rows numbered requested line - 2 to requested line + 2, the
// middle one in colour 15, the others in colour 7. Rows past the end of the
// file are empty.
void print_window();

// A row number in the list form of the console: a blank or "-", the digits,
// one blank, as one item. Numbers beyond the 32-bit range (rows next to a
// requested line at either end of it) get the same form.
void print_row_number(std::int64_t n);

}  // namespace rowpick

#endif  // ROWPICK_LINE_WINDOW_H_
