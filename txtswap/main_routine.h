// TXTSWAP's main routine: the command tail taken apart, the copy of the
// target made through the command interpreter, one action (empty lines
// removed, help, or find and replace), the copy deleted, the end.
#ifndef TXTSWAP_MAIN_ROUTINE_H_
#define TXTSWAP_MAIN_ROUTINE_H_

namespace txtswap {

// The whole run; every failure goes to the error report.
void main_routine();

}  // namespace txtswap

#endif  // TXTSWAP_MAIN_ROUTINE_H_
