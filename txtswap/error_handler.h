// TXTSWAP's error report, the program's one error handler: the failure in
// the program's own words, the line "Error ##:####", and the end.
#ifndef TXTSWAP_ERROR_HANDLER_H_
#define TXTSWAP_ERROR_HANDLER_H_

#include "common/text.h"

namespace txtswap {

// The report's first line for an error number; for 53 the file name
// follows "File Not Found - ".
common::Text report_message(int number, const common::Text& file_name);

// The handler: prints the message and the number line, then ends the
// program. Never returns.
[[noreturn]] void error_report();

}  // namespace txtswap

#endif  // TXTSWAP_ERROR_HANDLER_H_
