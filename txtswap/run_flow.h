// TXTSWAP's main routine: the command tail taken apart, the copy of the
// target made through the command interpreter, one action (empty lines
// removed, help, or find and replace), the copy deleted, the end.
#ifndef TXTSWAP_RUN_FLOW_H_
#define TXTSWAP_RUN_FLOW_H_

namespace txtswap {

void main_routine();

}  // namespace txtswap

#endif  // TXTSWAP_RUN_FLOW_H_
