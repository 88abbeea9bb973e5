// The change of directory that outlasts DAYDIR: a shell function (or
// daydir.cmd) runs the program with DAYDIR_CWD_FILE naming a file and, once
// it has ended, changes into the directory written there.
#ifndef DAYDIR_FINAL_DIRECTORY_H_
#define DAYDIR_FINAL_DIRECTORY_H_

namespace daydir {

// Called as the program starts: takes the file DAYDIR_CWD_FILE names (a
// relative name is a file in the starting directory, wherever the program
// goes since) and has the final current directory, as the operating system
// names it, written there as the program ends, whichever way it ends. A
// current directory that no longer exists by then is no place to change
// into: the file is left empty, and the shell stays where it is.
void hand_on_final_directory();

}  // namespace daydir

#endif  // DAYDIR_FINAL_DIRECTORY_H_
