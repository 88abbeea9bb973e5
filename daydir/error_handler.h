// DAYDIR's one error handler: the program's own message for every failure,
// its log record under "L", and for a taken name with "F" the numbered
// suffix and a retry of the directory operation that was refused.
#ifndef DAYDIR_ERROR_HANDLER_H_
#define DAYDIR_ERROR_HANDLER_H_

#include <cstdint>

#include "common/text.h"

namespace daydir {

// Gives the name its next suffix, ".001" after the built name, then one
// more than the suffix just refused; returns the number used (1000 when
// ".999" was refused).
std::int16_t numbered_name(common::Text& directory_name);

// The contact address named in the failure record: DAYDIR_SUPPORT_ADDRESS
// from the environment when it is set, else the address built in.
common::Text support_address();

// The program's error trap. Leaves through `resume_retry` or `end_program`.
void error_handler();

}  // namespace daydir

#endif  // DAYDIR_ERROR_HANDLER_H_
