// Linux refusals as DOS refusals. Failures of the medium become critical
// errors (write-protected, not ready, unknown media, "other"); everything
// else becomes the DOS error code with the nearest meaning.
#include "host/linux/linux_faults.h"

#include <cerrno>

namespace host {

Fault fault_from_errno(int err, Missing missing, bool on_device) {
  const auto code = [](std::uint16_t c) { return Fault::Code(c); };
  const auto critical = [on_device](Critical k) {
    return Fault::Crit(k, on_device);
  };
  switch (err) {
    case 0:
      return {};
    case ENOENT:
      return code(missing == Missing::kFile ? kFileNotFound : kPathNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return code(kPathNotFound);
    case EACCES:
    case EPERM:
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR:
    case EBUSY:
      return code(kAccessDenied);
    case ETXTBSY:
      return code(kSharingViolation);
    case EAGAIN:
      return code(kLockViolation);
    case EMFILE:
    case ENFILE:
      return code(kTooManyOpenFiles);
    case ENOMEM:
      return code(kInsufficientMemory);
    case ENOEXEC:
      return code(kBadFormat);
    case EBADF:
      return code(kInvalidHandle);
    case ENOSPC:
    case EDQUOT:
      return code(kDirectoryFull);
    case EROFS:
      return critical(Critical::kWriteProtected);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return critical(Critical::kNotReady);
    case EMEDIUMTYPE:
      return critical(Critical::kUnknownMedia);
    case EPIPE:
      return critical(Critical::kWriteFault);
    case EIO:
    default:
      // DOS's general failure: the medium failed in a way it has no name for.
      return critical(Critical::kOther);
  }
}

Fault directory_change_refused(int err) {
  if (err == EACCES || err == EPERM) {
    return Fault::Crit(Critical::kWriteProtected);
  }
  return fault_from_errno(err, Missing::kPath);
}

bool refused_at_once(int err) {
  switch (err) {
    case EBADF:
    case EINVAL:
    case EACCES:
    case EPERM:
    case EROFS:
    case EFBIG:
    case ETXTBSY:
    case ENOSPC:
    case EDQUOT:
      return true;
    default:
      return false;
  }
}

}  // namespace host
