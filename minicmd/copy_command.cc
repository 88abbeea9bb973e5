// COPY: the sources found by their DOS names, each copy written to a
// temporary file beside its destination and renamed over it when whole.
#include "minicmd/copy_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <system_error>

#include "host/dos_names.h"
#include "host/dos_paths.h"

namespace minicmd {

namespace {

// One destination file and what goes into it.
struct Job {
  std::vector<std::string> sources;  // host paths, copied one after another
  std::string destination;           // host path
};

std::string count_line(std::size_t copied) {
  const std::string n = std::to_string(copied);
  const std::size_t width = 9;
  return std::string(n.size() < width ? width - n.size() : 0, ' ') + n +
         " file(s) copied";
}

std::string reason(int error) { return std::generic_category().message(error); }

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool has_wildcard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

std::string last_entry(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

std::string directory_part(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The host target of a DOS name, found as the programs find it; nothing
// when a directory on the way is missing or the drive is unknown.
std::optional<host::Target> locate(const std::string& name) {
  auto t = host::locate(name);
  if (!t.ok()) {
    return std::nullopt;
  }
  return t.value;
}

// The ordinary files of a directory whose 8.3 names match a DOS pattern
// ("*.BAT"), in byte order of their host names.
std::vector<std::string> matching_files(const std::string& dir,
                                        const std::string& pattern) {
  const auto names = host::directory_names(dir);
  std::vector<std::string> out;
  const std::string upper_pattern = host::upper_ascii(pattern);
  for (const std::string& name : names.value) {
    const auto dos = host::dos_name_of(name);
    const std::string path = host::join_host(dir, name);
    const auto st = host::stat_of(path);
    if (dos && host::wildcard_match(upper_pattern, *dos) && st &&
        S_ISREG(st->st_mode)) {
      out.push_back(path);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The host files a source names: the NUL device (an empty file), the
// matches of a pattern, or the one ordinary file of that name; empty when
// there is none.
std::vector<std::string> find_sources(const std::string& source) {
  const auto t = locate(source);
  if (!t) {
    return {};
  }
  if (host::is_null_device(t->component)) {
    return {"/dev/null"};
  }
  if (has_wildcard(t->component)) {
    return matching_files(t->dir, t->component);
  }
  if (!t->entry) {
    return {};
  }
  const std::string path = t->host_path();
  const auto st = host::stat_of(path);
  if (!st || !S_ISREG(st->st_mode)) {
    return {};
  }
  return {path};
}

// The temporary file a copy is written to, in the destination's directory
// so that the rename over the destination cannot cross file systems. Its
// name begins with a dot, which no DOS name can, so no program sees it. It
// is removed when it goes unless `keep` is called after the rename.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& directory) {
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      path_ =
          host::join_host(directory, ".minicmd." + std::to_string(::getpid()) +
                                         "." + std::to_string(attempt));
      fd_ =
          ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) {
        break;
      }
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    if (!kept_) {
      ::unlink(path_.c_str());
    }
  }

  [[nodiscard]] bool opened() const { return fd_ >= 0; }
  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  // Closes the file; false (errno set) when the last writes failed.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

bool write_all(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, bytes, n);
    if (w < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Copies the rest of one open file onto another with read and write, 64 KiB
// at a time; false (errno set) when a read or a write fails.
bool copy_by_reading(int in, int out) {
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t r = ::read(in, buffer.data(), buffer.size());
    if (r < 0 && errno == EINTR) {
      continue;
    }
    if (r <= 0) {
      return r == 0;
    }
    if (!write_all(out, buffer.data(), static_cast<std::size_t>(r))) {
      return false;
    }
  }
}

// True for a refusal of copy_file_range that only means the kernel cannot
// copy between these two files (other file systems, a device, an old
// kernel): the bytes are then read and written instead.
bool kernel_copy_unavailable(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS ||
         error == EOPNOTSUPP || error == EBADF;
}

// Appends the bytes of one file. The kernel copies them from file to file
// (copy_file_range), so they never pass through this process; where it
// cannot, from the first byte it did not copy on, they are read and
// written. False (errno set) when a read or a write fails.
bool append_file(const std::string& source, int out) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    return false;
  }
  constexpr std::size_t kKernelCopyStep = std::size_t{1} << 30;
  bool ok = true;
  bool by_kernel = true;
  while (by_kernel) {
    const ssize_t n =
        ::copy_file_range(in, nullptr, out, nullptr, kKernelCopyStep, 0);
    if (n > 0) {
      continue;
    }
    if (n == 0) {
      break;  // the end of the source
    }
    if (errno == EINTR) {
      continue;
    }
    by_kernel = false;
    ok = kernel_copy_unavailable(errno) && copy_by_reading(in, out);
  }
  const int saved = errno;
  ::close(in);
  errno = saved;
  return ok;
}

// Why a job must not start, leaving everything as it was; nothing when it
// may.
std::optional<std::string> refusal(const Job& job, const std::string& shown) {
  struct stat dst {};
  const bool exists = ::lstat(job.destination.c_str(), &dst) == 0;
  for (const std::string& source : job.sources) {
    struct stat src {};
    if (::stat(source.c_str(), &src) != 0 ||
        ::access(source.c_str(), R_OK) != 0) {
      return "Access denied - " + last_entry(source);
    }
    if (exists && !S_ISLNK(dst.st_mode) && src.st_dev == dst.st_dev &&
        src.st_ino == dst.st_ino) {
      return "A file cannot be copied onto itself - " + shown;
    }
  }
  if (exists && S_ISDIR(dst.st_mode)) {
    return "A directory cannot be replaced by a file - " + shown;
  }
  if (exists && S_ISREG(dst.st_mode) &&
      ::access(job.destination.c_str(), W_OK) != 0) {
    return "Access denied - " + shown;
  }
  return std::nullopt;
}

// Runs one job; the message of its failure, nothing when it succeeded.
std::optional<std::string> run_job(const Job& job, const std::string& shown) {
  if (auto refused = refusal(job, shown)) {
    return refused;
  }
  TemporaryFile temp(directory_part(job.destination));
  bool ok = temp.opened();
  for (std::size_t i = 0; ok && i < job.sources.size(); ++i) {
    ok = append_file(job.sources[i], temp.fd());
  }
  ok = ok && temp.close();
  ok = ok && ::rename(temp.path().c_str(), job.destination.c_str()) == 0;
  if (ok) {
    temp.keep();
    return std::nullopt;
  }
  const int error = errno;
  // An older destination must not pass for the copy that failed.
  ::unlink(job.destination.c_str());
  return "The copy to " + shown + " could not be finished (" + reason(error) +
         ")";
}

}  // namespace

Outcome copy_command(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.size() > 2) {
    return {{"COPY takes a source and a destination"}, false};
  }
  const std::string& source = arguments[0];
  const std::string destination = arguments.size() == 2 ? arguments[1] : ".";

  const std::vector<std::string> sources = find_sources(source);
  if (sources.empty()) {
    return {{"File not found - " + source, count_line(0)}, false};
  }
  // The root has no last component: it is a directory like any other.
  const auto parts = host::dos_components(destination);
  const bool root = parts.ok() && parts.value.empty();
  const auto target =
      root ? std::optional<host::Target>(host::Target{"/", "", {}})
           : locate(destination);
  if (!target) {
    return {{"Path not found - " + destination, count_line(0)}, false};
  }
  if (host::is_null_device(target->component)) {
    return {{count_line(1)}, true};  // nothing is kept
  }
  const std::string target_path = root ? "/" : target->host_path();
  const bool into_directory = is_directory(target_path);

  std::vector<Job> jobs;
  if (into_directory) {
    // Each file under its own name there.
    for (const std::string& s : sources) {
      const std::string name = last_entry(s);
      const auto found = host::find_entry(target_path, name);
      jobs.push_back(
          Job{{s}, host::join_host(target_path, found.value.value_or(name))});
    }
  } else {
    jobs.push_back(Job{sources, target_path});
  }

  Outcome outcome;
  std::size_t copied = 0;
  for (const Job& job : jobs) {
    const std::string shown = into_directory ? job.destination : destination;
    if (auto failure = run_job(job, shown)) {
      outcome.messages.push_back(*failure);
    } else {
      ++copied;
    }
  }
  outcome.messages.push_back(count_line(copied));
  outcome.succeeded = copied == jobs.size();
  return outcome;
}

}  // namespace minicmd
