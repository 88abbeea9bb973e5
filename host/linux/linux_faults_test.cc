// Linux refusals as the DOS codes and critical errors the common services
// expect.
#include "host/linux/linux_faults.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace host {
namespace {

TEST(FaultFromErrno, MapsEachRefusal) {
  const struct {
    int err;
    Missing missing;
    std::uint16_t code;
    Critical critical;
  } cases[] = {
      {0, Missing::kFile, 0, Critical::kNone},
      {ENOENT, Missing::kFile, kFileNotFound, Critical::kNone},
      {ENOENT, Missing::kPath, kPathNotFound, Critical::kNone},
      {ENOTDIR, Missing::kFile, kPathNotFound, Critical::kNone},
      {EACCES, Missing::kFile, kAccessDenied, Critical::kNone},
      {EPERM, Missing::kFile, kAccessDenied, Critical::kNone},
      {EEXIST, Missing::kPath, kAccessDenied, Critical::kNone},
      {ENOTEMPTY, Missing::kPath, kAccessDenied, Critical::kNone},
      {EMFILE, Missing::kFile, kTooManyOpenFiles, Critical::kNone},
      {ENFILE, Missing::kFile, kTooManyOpenFiles, Critical::kNone},
      {ENOMEM, Missing::kFile, kInsufficientMemory, Critical::kNone},
      {ENOEXEC, Missing::kFile, kBadFormat, Critical::kNone},
      {ENOSPC, Missing::kFile, kDirectoryFull, Critical::kNone},
      {ETXTBSY, Missing::kFile, kSharingViolation, Critical::kNone},
      {EROFS, Missing::kFile, 0, Critical::kWriteProtected},
      {EIO, Missing::kFile, 0, Critical::kOther},
      {ENXIO, Missing::kFile, 0, Critical::kNotReady},
  };
  for (const auto& c : cases) {
    const Fault f = fault_from_errno(c.err, c.missing);
    EXPECT_EQ(f.code, c.code) << "errno " << c.err;
    EXPECT_EQ(f.critical, c.critical) << "errno " << c.err;
  }
}

// A folder the user may not change is a disk that may not be written;
// a taken name or a directory that is not empty stays access denied.
TEST(FaultFromErrno, DirectoryChangesRefusedForWantOfPermission) {
  const struct {
    int err;
    std::uint16_t code;
    Critical critical;
  } cases[] = {
      {EACCES, 0, Critical::kWriteProtected},
      {EPERM, 0, Critical::kWriteProtected},
      {EROFS, 0, Critical::kWriteProtected},
      {EEXIST, kAccessDenied, Critical::kNone},
      {ENOTEMPTY, kAccessDenied, Critical::kNone},
      {ENOENT, kPathNotFound, Critical::kNone},
      {ENOSPC, kDirectoryFull, Critical::kNone},
  };
  for (const auto& c : cases) {
    const Fault f = directory_change_refused(c.err);
    EXPECT_EQ(f.code, c.code) << "errno " << c.err;
    EXPECT_EQ(f.critical, c.critical) << "errno " << c.err;
  }
}

TEST(FaultFromErrno, CriticalErrorsKnowTheyHitADevice) {
  EXPECT_TRUE(fault_from_errno(EIO, Missing::kFile, true).on_device);
  EXPECT_FALSE(fault_from_errno(EIO, Missing::kFile, false).on_device);
}

}  // namespace
}  // namespace host
