// The fault plan of the in-memory host: the refusals a test arranges for the
// DOS calls, which a real disk gives only now and then (drive not ready,
// access denied, sharing violation, too many open files...).
#ifndef HOST_MEMORY_MEMORY_FAULTS_H_
#define HOST_MEMORY_MEMORY_FAULTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace host {

// The calls into which a fault can be injected.
enum class Call : std::uint8_t {
  kOpen,    // also what keeps the interpreter from copying a file
  kCreate,  // creating, and opening or creating
  kRead,
  kWrite,  // also the old text put back over a guarded rewrite
  kSeek,
  kTruncate,
  kClose,  // the handle is closed all the same
  kDelete,
  kFind,  // finding files, and the attributes of an entry
  kCurrentDir,
  kMakeDirectory,
  kRemoveDirectory,
  kChangeDirectory,
  kRun,  // starting a program
};

// A list of planned faults, each for one kind of call, on one name or on
// every name. A call asks the plan with the entry it works on, as the host
// holds its full name ("C:\WORK\A.TXT"); the first fault planned that fits
// is its answer, given in place of what the call would do. Calls through a
// handle ask with the name the handle was opened on; calls on no name (the
// current directory, starting a program) with an empty name.
class FaultPlan {
 public:
  // Makes every call of a kind fail with a fault; with a path, only calls
  // on that full name (or directory name), compared upper-cased.
  void fail(Call call, Fault fault, std::string_view path = {});
  // As `fail` for opens, but only for opens in one mode.
  void fail_open(OpenMode mode, Fault fault, std::string_view path = {});
  void clear() { planned_.clear(); }

  // The fault planned for a call on an entry, if any.
  [[nodiscard]] std::optional<Fault> injected(
      Call call, const std::string& path,
      std::optional<OpenMode> mode = {}) const;
  // A call on a name resolved: the fault of the name, else the fault
  // planned for the call on the entry it names, else the entry.
  [[nodiscard]] Result<std::string> for_call(
      Call call, Result<std::string> resolved,
      std::optional<OpenMode> mode = {}) const;

 private:
  struct Planned {
    Call call;
    Fault fault;
    std::string path;              // empty: every name
    std::optional<OpenMode> mode;  // opens only: none means every mode
  };
  std::vector<Planned> planned_;
};

}  // namespace host

#endif  // HOST_MEMORY_MEMORY_FAULTS_H_
