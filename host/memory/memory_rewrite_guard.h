// The guarded rewrite of the in-memory host: a file rewritten from a whole
// copy of its old text, whose old text is put back when the program ends
// before the rewrite is complete.
#ifndef HOST_MEMORY_MEMORY_REWRITE_GUARD_H_
#define HOST_MEMORY_MEMORY_REWRITE_GUARD_H_

#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "host/memory/memory_disk.h"
#include "host/memory/memory_entries.h"
#include "host/memory/memory_faults.h"
#include "host/memory/memory_files.h"
#include "host/memory/memory_names.h"

namespace host {

// The guard keeps the entries of the copy, the target and the mark. Ended
// in time, it deletes the mark. At the program's end while it still holds,
// the copy's bytes are written over the target as the disk then allows: not
// on a write-protected disk, with faults planned for writes of the target,
// or without room for the old text (the target is left as it stands); the
// mark is deleted only once the old text is back.
class MemoryRewriteGuard {
 public:
  MemoryRewriteGuard(MemoryDisk& disk, const MemoryNames& names,
                     const MemoryFiles& files, MemoryEntries& entries,
                     const FaultPlan& faults)
      : disk_(disk),
        names_(names),
        files_(files),
        entries_(entries),
        faults_(faults) {}

  // False when a handle is not open or the mark's name is refused.
  bool begin(Handle copy, Handle target, std::string_view mark);
  // The new text is complete: the mark is deleted.
  void end();
  // The program ends: the old text of a guarded rewrite put back.
  void put_back();
  // True while a rewrite is guarded (between `begin` and its end).
  [[nodiscard]] bool guarded() const { return rewrite_.has_value(); }

 private:
  struct GuardedRewrite {
    std::string copy;
    std::string target;
    std::string mark;
  };

  MemoryDisk& disk_;
  const MemoryNames& names_;
  const MemoryFiles& files_;
  MemoryEntries& entries_;
  const FaultPlan& faults_;
  std::optional<GuardedRewrite> rewrite_;
};

}  // namespace host

#endif  // HOST_MEMORY_MEMORY_REWRITE_GUARD_H_
