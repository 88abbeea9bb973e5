// Looking at a copy from outside: the lookup of a name, the deletion of the
// old file a copy replaces, and the copy tried again to learn what refuses
// it, each refusal turned into the numbered error that names its cause.
#include "common/copy_check.h"

#include "common/device_faults.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/runtime.h"

namespace common {

void raise_copy_fault(const host::Fault& f) {
  if (is_device_failure(f)) {
    raise_device_error(f);
  }
  switch (f.code) {
    case host::kFileNotFound:
      raise_error(53);
    case host::kPathNotFound:
      raise_error(76);
    case host::kTooManyOpenFiles:
      raise_error(67);
    case host::kAccessDenied:
    case host::kSharingViolation:
    case host::kLockViolation:
      raise_error(70);
    case host::kInsufficientMemory:
      raise_error(7);
    case host::kDiskFull:
    case host::kDirectoryFull:
      raise_error(61);
    default:
      raise_error(57);
  }
}

Found look_for(const Text& name) {
  const auto full = full_file_name_if_valid(name);
  if (!full || full->wildcard) {
    return Found::kNothing;
  }
  const auto found = the_host().attributes(full->name);
  if (!found.ok()) {
    return found.fault.code == host::kAccessDenied ? Found::kUnreachable
                                                   : Found::kNothing;
  }
  if (found.value.directory || found.value.special) {
    return Found::kOther;
  }
  if (found.value.read_only) {
    return Found::kReadOnly;
  }
  return found.value.others ? Found::kOthersFile : Found::kFile;
}

bool same_file(const Text& a, const Text& b) {
  return the_host().same_file(full_file_name(a).name, full_file_name(b).name);
}

void delete_old_file(const Text& name) {
  const host::Fault refused = the_host().delete_file(full_file_name(name).name);
  if (!refused.ok() && refused.code != host::kFileNotFound) {
    raise_copy_fault(refused);
  }
}

void raise_copy_refusal(const Text& source, const Text& destination) {
  host::Host& host = the_host();
  const std::string from = full_file_name(source).name;
  const std::string to = full_file_name(destination).name;
  // Each handle is closed before an error is raised (the new file unnamed,
  // so thrown away).
  const auto in = host.open_file(from, host::OpenMode::kRead);
  if (!in.ok()) {
    raise_copy_fault(in.fault);
  }
  const auto out = host.create_replacement(to);
  if (!out.ok()) {
    host.close(in.value);
    raise_copy_fault(out.fault);
  }
  const host::Fault copied = host.copy_rest(in.value, out.value);
  host.close(out.value);
  host.close(in.value);
  if (!copied.ok()) {
    raise_copy_fault(copied);
  }
  raise_error(57);
}

}  // namespace common
