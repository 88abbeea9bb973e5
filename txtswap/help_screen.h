// TXTSWAP's help screen: two pages, the "--More--" prompt between them and
// the wait for a key.
#ifndef TXTSWAP_HELP_SCREEN_H_
#define TXTSWAP_HELP_SCREEN_H_

#include <string_view>

namespace txtswap {

// The title line, one print item started in column 13.
inline constexpr std::string_view kTitle =
    "TXTSWAP - (C) 2026 Batch Tools Project.  Version 1.01";

// Shows both pages and returns; leaves the colour at 7 and the cursor on
// row 24. With an exhausted redirected standard input the key wait ends
// the program after the prompt.
void usage_help();

}  // namespace txtswap

#endif  // TXTSWAP_HELP_SCREEN_H_
