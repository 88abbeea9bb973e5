// DAYDIR's main routine: the handler installed first, help on "?", the
// format read into the layout, the directory action, the end.
#ifndef DAYDIR_MAIN_ROUTINE_H_
#define DAYDIR_MAIN_ROUTINE_H_

namespace daydir {

// The whole run; every failure goes to the error handler.
void main_routine();

}  // namespace daydir

#endif  // DAYDIR_MAIN_ROUTINE_H_
