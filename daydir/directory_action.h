// The directory action: today's date cut into day, month and year parts and
// put together into the directory name, then the directory created (and
// entered with "C") or removed with "R", with a log of records under "L".
#ifndef DAYDIR_DIRECTORY_ACTION_H_
#define DAYDIR_DIRECTORY_ACTION_H_

#include "common/text.h"
#include "daydir/program_values.h"

namespace daydir {

// True when the option letter stands anywhere in the (upper-case) command
// tail, with or without a slash in front of it.
bool option_in_tail(const char* letter);

// The three-letter name of today's month; empty for a month outside 1 to 12.
common::Text month_name();

// Writes the message text as a record on the log channel when "L" is in the
// tail; otherwise does nothing.
void log_message(const common::Text& message_text);

// The name for the layout from today's date. Sets the year width to 2 when
// the month is written as a name.
common::Text directory_name_for(DateLayout& layout);

// Builds the name into directory_name, makes or removes the directory, logs
// what it does and, with "C" after a creation, changes into it. Every
// failure goes to the program's handler, which may run the failed directory
// operation again with a numbered name.
void directory_action(DateLayout& layout, common::Text& message_text,
                      common::Text& directory_name);

}  // namespace daydir

#endif  // DAYDIR_DIRECTORY_ACTION_H_
