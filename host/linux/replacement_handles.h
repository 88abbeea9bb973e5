// The handles of the Linux host's files that are to replace a name when
// complete (the command interpreter's COPY): each made as a replacement
// file beside the name, filled through the file table, and named or thrown
// away.
#ifndef HOST_LINUX_REPLACEMENT_HANDLES_H_
#define HOST_LINUX_REPLACEMENT_HANDLES_H_

#include <map>
#include <string_view>

#include "host/host.h"
#include "host/linux/file_table.h"
#include "host/linux/linux_paths.h"
#include "host/linux/replacement_file.h"

namespace host {

class ReplacementHandles {
 public:
  explicit ReplacementHandles(FileTable& files) : files_(files) {}
  ReplacementHandles(const ReplacementHandles&) = delete;
  ReplacementHandles& operator=(const ReplacementHandles&) = delete;
  ~ReplacementHandles() = default;

  // As `Host::create_replacement`, for the file a DOS name was found to be.
  Result<Handle> create(const Target& t);
  // As `Host::copy_rest`: the copy is readable by no more users than its
  // source.
  Fault copy_rest(Handle from, Handle to);
  // As `InterpreterHost::commit_replacement`.
  Fault commit(Handle h);
  // The handle was closed: a replacement not named is thrown away.
  void forget(Handle h) { replacements_.erase(h); }

 private:
  FileTable& files_;
  std::map<Handle, ReplacementFile> replacements_;
};

}  // namespace host

#endif  // HOST_LINUX_REPLACEMENT_HANDLES_H_
