// The Win32 error codes as DOS refusals: DOS's own numbers pass, the
// failures of a medium are critical errors, later codes take the nearest
// DOS meaning.
#include "host/windows/windows_faults.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace host {
namespace {

TEST(WindowsFaults, CodesBecomeDosRefusals) {
  struct Case {
    DWORD error = 0;
    Fault expected;
  };
  const Case cases[] = {
      {ERROR_SUCCESS, Fault{}},
      {ERROR_FILE_NOT_FOUND, Fault::Code(kFileNotFound)},
      {ERROR_PATH_NOT_FOUND, Fault::Code(kPathNotFound)},
      {ERROR_INVALID_NAME, Fault::Code(kPathNotFound)},
      {ERROR_DIRECTORY, Fault::Code(kPathNotFound)},
      {ERROR_TOO_MANY_OPEN_FILES, Fault::Code(kTooManyOpenFiles)},
      {ERROR_ACCESS_DENIED, Fault::Code(kAccessDenied)},
      {ERROR_ALREADY_EXISTS, Fault::Code(kAccessDenied)},
      {ERROR_FILE_EXISTS, Fault::Code(kAccessDenied)},
      {ERROR_DIR_NOT_EMPTY, Fault::Code(kAccessDenied)},
      {ERROR_INVALID_HANDLE, Fault::Code(kInvalidHandle)},
      {ERROR_NOT_ENOUGH_MEMORY, Fault::Code(kInsufficientMemory)},
      {ERROR_OUTOFMEMORY, Fault::Code(kInsufficientMemory)},
      {ERROR_BAD_EXE_FORMAT, Fault::Code(kBadFormat)},
      {ERROR_INVALID_DRIVE, Fault::Code(kInvalidDrive)},
      {ERROR_CURRENT_DIRECTORY, Fault::Code(kCurrentDirectory)},
      {ERROR_SHARING_VIOLATION, Fault::Code(kSharingViolation)},
      {ERROR_LOCK_VIOLATION, Fault::Code(kLockViolation)},
      {ERROR_NEGATIVE_SEEK, Fault::Code(kSeekError)},
      {ERROR_DISK_FULL, Fault::Code(kDirectoryFull)},
      {ERROR_WRITE_PROTECT, Fault::Crit(Critical::kWriteProtected)},
      {ERROR_BAD_UNIT, Fault::Crit(Critical::kUnknownUnit)},
      {ERROR_NOT_READY, Fault::Crit(Critical::kNotReady)},
      {ERROR_NOT_DOS_DISK, Fault::Crit(Critical::kUnknownMedia)},
      {ERROR_OUT_OF_PAPER, Fault::Crit(Critical::kOutOfPaper)},
      {ERROR_WRITE_FAULT, Fault::Crit(Critical::kWriteFault)},
      {ERROR_CRC, Fault::Crit(Critical::kOther)},
      {ERROR_GEN_FAILURE, Fault::Crit(Critical::kOther)},
      {ERROR_IO_DEVICE, Fault::Crit(Critical::kOther)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Fault f = fault_from_win32(c.error);
    EXPECT_EQ(f.code, c.expected.code);
    EXPECT_EQ(f.critical, c.expected.critical);
    EXPECT_FALSE(f.on_device);
  }
}

TEST(WindowsFaults, MediumFailuresKeepWhetherTheyMetADevice) {
  EXPECT_TRUE(fault_from_win32(ERROR_NOT_READY, true).on_device);
  EXPECT_TRUE(fault_from_win32(ERROR_GEN_FAILURE, true).on_device);
  EXPECT_FALSE(fault_from_win32(ERROR_ACCESS_DENIED, true).on_device);
}

}  // namespace
}  // namespace host
