// The stand-in command interpreter: started as "minicmd /C <command>", it
// runs one command with its messages on standard output, in a file (">",
// ">>") or on the NUL device, and ends with 0 when the command succeeded
// and its messages were written, 1 otherwise.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>

#include "host/dos_names.h"
#include "host/dos_paths.h"
#include "host/linux_host.h"
#include "minicmd/command_line.h"
#include "minicmd/copy_command.h"

namespace {

using minicmd::Outcome;

// Where messages go: a descriptor, or nowhere for the NUL device. Lines end
// in carriage return and line feed, as the programs' own output does.
class Messages {
 public:
  explicit Messages(int fd, bool owned) : fd_(fd), owned_(owned) {}
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
  ~Messages() {
    if (owned_ && fd_ >= 0) {
      ::close(fd_);
    }
  }
  // False when the line could not be written (a closed pipe, a full disk).
  [[nodiscard]] bool line(const std::string& text) const {
    if (fd_ < 0) {
      return true;
    }
    const std::string bytes = text + "\r\n";
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (w <= 0) {
        return false;
      }
      done += static_cast<std::size_t>(w);
    }
    return true;
  }

 private:
  int fd_;
  bool owned_;
};

// The descriptor a redirection names: none for NUL, -2 when it cannot be
// opened.
int open_redirection(const minicmd::Redirection& r) {
  const auto target = host::locate(r.target);
  if (!target.ok()) {
    return -2;
  }
  if (host::is_null_device(target.value.component)) {
    return -1;
  }
  const std::string path = target.value.host_path();
  const int flags =
      O_WRONLY | O_CREAT | O_CLOEXEC | (r.append ? O_APPEND : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0666);
  return fd < 0 ? -2 : fd;
}

Outcome run(const minicmd::CommandLine& line) {
  if (line.verb.empty()) {
    return {{}, true};
  }
  if (line.verb == "COPY") {
    return minicmd::copy_command(line.arguments);
  }
  return {{"Unknown command - " + line.verb}, false};
}

}  // namespace

int main(int argc, char** argv) {
  // A closed output pipe is a failed write, reported by the status, not a
  // signal that ends the interpreter.
  std::signal(SIGPIPE, SIG_IGN);
  const Messages console(STDOUT_FILENO, false);
  const minicmd::Parsed parsed =
      minicmd::parse_tail(host::tail_of_arguments(argc, argv));
  if (!parsed.line) {
    (void)console.line(parsed.error);
    return 1;
  }
  const minicmd::CommandLine& line = *parsed.line;
  std::optional<Messages> redirected;
  if (line.output) {
    const int fd = open_redirection(*line.output);
    if (fd == -2) {
      (void)console.line("Messages cannot be written to - " +
                         line.output->target);
      return 1;
    }
    redirected.emplace(fd, true);
  }
  const Messages& out = redirected ? *redirected : console;
  const Outcome outcome = run(line);
  bool written = true;
  for (const std::string& message : outcome.messages) {
    written = out.line(message) && written;
  }
  return outcome.succeeded && written ? 0 : 1;
}
