// The host as the stand-in command interpreter sees it: every call of the
// host, and the two only the interpreter makes, to finish a COPY (naming
// the file that replaces its destination) and to tell from its exit status
// whether its messages reached standard output. The Linux host is one; the
// programs never need these.
#ifndef HOST_INTERPRETER_HOST_H_
#define HOST_INTERPRETER_HOST_H_

#include "host/host.h"

namespace host {

class InterpreterHost : public Host {
 public:
  // Gives a replacement (see `create_replacement`) its name and closes its
  // handle. What stood under the name (a file, or a symbolic link itself,
  // never what it points to) is replaced at once and whole: another program
  // sees either it or the complete new file. On a refusal the new file is
  // thrown away and the old one is left as it was.
  virtual Fault commit_replacement(Handle h) = 0;
  // Writes out what write_stdout holds back; false when standard output
  // has not taken everything written to it so far (a pipe no longer read,
  // a full disk).
  virtual bool flush_stdout() = 0;
};

}  // namespace host

#endif  // HOST_INTERPRETER_HOST_H_
