// A cut of a file whose failure is checked against the file: stand-ins for
// the system's cut that cut and fail, fail without cutting, or refuse.
#include "host/linux/file_cut.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace host {
namespace {

// Cuts the file, then reports an I/O error, as a share may.
int cuts_then_fails(int fd, off_t size) {
  if (::ftruncate(fd, size) == 0) {
    errno = EIO;
  }
  return -1;
}

// Reports an I/O error and leaves the file as it was.
int fails(int /*fd*/, off_t /*size*/) {
  errno = EIO;
  return -1;
}

// Refuses (a handle open for reading only), the file left as it was.
int refuses(int /*fd*/, off_t /*size*/) {
  errno = EINVAL;
  return -1;
}

TEST(CutFile, AFailureIsCheckedAgainstTheFilesSize) {
  const struct {
    const char* what;
    int (*cut)(int, off_t);
    off_t to;
    int err;
    off_t size;  // of the file afterwards, from 10 bytes
  } cases[] = {
      {"the system's cut", ::ftruncate, 4, 0, 4},
      {"lengthened", ::ftruncate, 20, 0, 20},
      {"cut, reported failed", cuts_then_fails, 4, 0, 4},
      {"cut to nothing, reported failed", cuts_then_fails, 0, 0, 0},
      {"failed", fails, 4, EIO, 10},
      {"a failure at the size the file has is a cut", fails, 10, 0, 10},
      {"a refusal stays one, at any size", refuses, 10, EINVAL, 10},
  };
  for (const auto& c : cases) {
    std::string name = ::testing::TempDir() + "cut.XXXXXX";
    const int fd = ::mkstemp(name.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "0123456789", 10), 10);
    EXPECT_EQ(cut_file(fd, c.to, c.cut), c.err) << c.what;
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, c.size) << c.what;
    ::close(fd);
    ::unlink(name.c_str());
  }
}

}  // namespace
}  // namespace host
