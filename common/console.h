// The console: the 80 by 25 text screen written at a cursor with a colour
// attribute, or standard output when that is redirected, and the keyboard.
// The fit rule, the list form of numbers, tabs, picture output, colours,
// rows and scrolling decide what the user sees, byte for byte.
#ifndef COMMON_CONSOLE_H_
#define COMMON_CONSOLE_H_

#include <cstdint>
#include <initializer_list>

#include "common/text.h"

namespace common {

// Rows 1 to kTextAreaBottom form the text area that scrolls; the row below
// it stays.
inline constexpr int kTextAreaBottom = 24;

// The one console of a program.
struct Console {
  int row = 1;     // 1 to 25
  int column = 1;  // 1 to 81; 81: the row is full
  int width = 80;
  int rows = 25;
  int foreground = 7;  // 0 to 31; 16 and up blink
  int background = 0;  // 0 to 15
  std::uint8_t attribute = 7;
  bool redirected = false;
  int stream_column = 1;
  // The cursor has been taken from the screen. It is taken when the screen
  // is first used, so that a run that shows nothing asks the screen nothing.
  bool placed = true;
};

// What follows a printed item.
enum class Follow : std::uint8_t { kNothing, kLineEnd };

// Sets the console up from the host: cursor, colour 7 on 0, redirection.
void console_start();

// One byte of console output, on the screen or on the stream.
void console_put(std::uint8_t byte);
// A new line: column 1, the next row or a scroll of rows 1 to 24.
void console_new_line();

void print_text(const Text& t, Follow follow = Follow::kNothing);
void print_number(std::int32_t n, Follow follow = Follow::kNothing);
void tab_to(int n);
// Prints the picture with the numbers in its '#' fields, then a line end.
void print_using(const Text& picture,
                 std::initializer_list<std::int32_t> numbers);
void set_colour(int foreground);
void set_row(int row);
// The next key press if one is waiting, else the empty text after at most
// the host's short pause. With standard input redirected, its next byte as
// the key; at its end the program ends.
Text wait_key();

// Waits for one key press by calling `wait_key` until it is not empty.
void wait_any_key();

}  // namespace common

#endif  // COMMON_CONSOLE_H_
