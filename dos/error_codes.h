// The refusals of DOS as its calls report them: the error codes of its file
// and directory services, and the kinds of failure that reach a program
// through the critical-error mechanism instead (a drive not ready, a disk
// write-protected).
#ifndef DOS_ERROR_CODES_H_
#define DOS_ERROR_CODES_H_

#include <cstdint>

namespace dos {

inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kInsufficientMemory = 8;
inline constexpr std::uint16_t kBadFormat = 11;
inline constexpr std::uint16_t kInvalidDrive = 15;
// Removing the current directory (or one that holds it).
inline constexpr std::uint16_t kCurrentDirectory = 16;
// A position before the start of a file.
inline constexpr std::uint16_t kSeekError = 25;
inline constexpr std::uint16_t kSharingViolation = 32;
inline constexpr std::uint16_t kLockViolation = 33;
// A copy that found no more room on the disk.
inline constexpr std::uint16_t kDiskFull = 39;
inline constexpr std::uint16_t kDirectoryFull = 82;

// Failures that DOS reports through its critical-error mechanism.
enum class Critical : std::uint8_t {
  kNone,
  kWriteProtected,
  kUnknownUnit,
  kNotReady,
  kWriteFault,
  kUnknownMedia,
  kOutOfPaper,
  kOther,
};

}  // namespace dos

#endif  // DOS_ERROR_CODES_H_
