// A file descriptor of the Linux host that closes itself.
#ifndef HOST_LINUX_DESCRIPTOR_H_
#define HOST_LINUX_DESCRIPTOR_H_

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace host {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { (void)close(); }

  [[nodiscard]] int get() const { return fd_; }
  // Closes now; the errno of a failed close, else 0.
  int close() {
    if (fd_ < 0) {
      return 0;
    }
    const int rc = ::close(std::exchange(fd_, -1));
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace host

#endif  // HOST_LINUX_DESCRIPTOR_H_
