// Win32 refusals as DOS refusals. The codes 1 to 88 are DOS's extended error
// codes and keep their numbers; 19 to 31 are the failures of a medium that
// DOS reports through its critical-error mechanism; the codes Windows added
// later become the DOS code with the nearest meaning.
#include "host/windows/windows_faults.h"

#include <windows.h>

namespace host {

Fault fault_from_win32(std::uint32_t error, bool on_device) {
  const auto code = [](std::uint16_t c) { return Fault::Code(c); };
  const auto critical = [on_device](Critical k) {
    return Fault::Crit(k, on_device);
  };
  switch (error) {
    case ERROR_SUCCESS:
      return {};
    case ERROR_FILE_NOT_FOUND:
      return code(kFileNotFound);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
      return code(error == ERROR_INVALID_DRIVE ? kInvalidDrive : kPathNotFound);
    case ERROR_TOO_MANY_OPEN_FILES:
      return code(kTooManyOpenFiles);
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_CANNOT_MAKE:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_DELETE_PENDING:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_BUSY:
      return code(kAccessDenied);
    case ERROR_INVALID_HANDLE:
      return code(kInvalidHandle);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_COMMITMENT_LIMIT:
      return code(kInsufficientMemory);
    case ERROR_BAD_FORMAT:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return code(kBadFormat);
    case ERROR_CURRENT_DIRECTORY:
      return code(kCurrentDirectory);
    case ERROR_SHARING_VIOLATION:
      return code(kSharingViolation);
    case ERROR_LOCK_VIOLATION:
      return code(kLockViolation);
    case ERROR_NEGATIVE_SEEK:
      return code(kSeekError);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return code(kDirectoryFull);
    case ERROR_WRITE_PROTECT:
      return critical(Critical::kWriteProtected);
    case ERROR_BAD_UNIT:
      return critical(Critical::kUnknownUnit);
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return critical(Critical::kNotReady);
    case ERROR_NOT_DOS_DISK:
    case ERROR_UNRECOGNIZED_MEDIA:
      return critical(Critical::kUnknownMedia);
    case ERROR_OUT_OF_PAPER:
      return critical(Critical::kOutOfPaper);
    case ERROR_WRITE_FAULT:
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return critical(Critical::kWriteFault);
    default:
      // DOS's general failure: the medium failed in a way it has no name
      // for (bad command, CRC, seek, sector, read fault, general failure,
      // and every code DOS never had).
      return critical(Critical::kOther);
  }
}

}  // namespace host
