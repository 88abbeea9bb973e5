// The stand-in command interpreter: started as "minicmd /C <command>", it
// runs one command with its messages on standard output, in a file (">",
// ">>") or on the NUL device, and ends with 0 when the command succeeded
// and its messages were written, 1 otherwise (a pipe no longer read gives
// 1, not the end by a signal: the host ignores SIGPIPE). Everything it does
// on the system goes through the host.
#include <memory>
#include <optional>
#include <string>

#include "dos/dos_names.h"
#include "host/interpreter_host.h"
#include "host/linux/linux_host.h"
#include "minicmd/command_line.h"
#include "minicmd/copy_command.h"

namespace {

using minicmd::Outcome;

// Where messages go: standard output, or a file opened through the host.
// Lines end in carriage return and line feed, as the programs' own output
// does.
class Messages {
 public:
  explicit Messages(host::InterpreterHost& h,
                    std::optional<host::Handle> file = {})
      : host_(h), file_(file) {}
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
  ~Messages() {
    if (file_) {
      (void)host_.close(*file_);
    }
  }
  // False when the line could not be written (a full disk); on standard
  // output that shows only in `written`.
  [[nodiscard]] bool line(const std::string& text) const {
    const std::string bytes = text + "\r\n";
    if (!file_) {
      host_.write_stdout(bytes);
      return true;
    }
    const auto w = host_.write(
        *file_,
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return w.ok() && w.value == bytes.size();
  }
  // False when standard output did not take every line.
  [[nodiscard]] bool written() const { return file_ || host_.flush_stdout(); }

 private:
  host::InterpreterHost& host_;
  std::optional<host::Handle> file_;
};

// The handle a redirection names, found and made as the programs do;
// nothing when it cannot be opened.
std::optional<host::Handle> open_redirection(host::Host& h,
                                             const minicmd::Redirection& r) {
  const auto name = dos::dos_name_as_typed(r.target);
  if (!name) {
    return std::nullopt;
  }
  const auto opened =
      r.append ? h.open_or_create_file(*name) : h.create_file(*name);
  if (!opened.ok()) {
    return std::nullopt;
  }
  if (r.append && !h.append_writes(opened.value).ok()) {
    (void)h.close(opened.value);
    return std::nullopt;
  }
  return opened.value;
}

Outcome run(host::InterpreterHost& h, const minicmd::CommandLine& line) {
  if (line.verb.empty()) {
    return {{}, true};
  }
  if (line.verb == "COPY") {
    return minicmd::copy_command(h, line.arguments);
  }
  return {{"Unknown command - " + line.verb}, false};
}

// The run of one command line; true when the command succeeded.
bool interpret(host::InterpreterHost& h) {
  const Messages console(h);
  const minicmd::Parsed parsed = minicmd::parse_tail(h.command_tail());
  if (!parsed.line) {
    (void)console.line(parsed.error);
    return false;
  }
  const minicmd::CommandLine& line = *parsed.line;
  std::optional<Messages> redirected;
  if (line.output) {
    const auto file = open_redirection(h, *line.output);
    if (!file) {
      (void)console.line("Messages cannot be written to - " +
                         line.output->target);
      return false;
    }
    redirected.emplace(h, file);
  }
  const Messages& out = redirected ? *redirected : console;
  const Outcome outcome = run(h, line);
  bool written = true;
  for (const std::string& message : outcome.messages) {
    written = out.line(message) && written;
  }
  return outcome.succeeded && out.written() && written;
}

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<host::InterpreterHost> h =
      host::make_linux_host(argc, argv);
  return interpret(*h) ? 0 : 1;
}
