// The console of the Linux host wired to its standard handles: the screen
// drawn on standard output when it is a terminal in the foreground of a kind
// that is drawn on, the stream form otherwise (each byte shown as its glyph
// on a terminal), keys from standard input or the terminal drawn on.
#include "host/linux/console_wiring.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "dos/cp437.h"
#include "host/linux/terminal_codes.h"
#include "host/linux/terminal_signals.h"
#include "host/linux/write_all.h"

namespace host {

namespace {

constexpr std::size_t kOutputBufferSize = std::size_t{64} * 1024;
constexpr long kPauseNanoseconds = 100'000'000;  // 100 ms

// Whether a standard handle is a terminal. One that was closed when the
// program started becomes the null device (the lowest free number is the
// one closed), so that no file the program opens takes its number. The
// question whether it is a terminal tells a closed handle too.
bool standard_handle_is_terminal(int fd) {
  if (::isatty(fd) == 1) {
    return true;
  }
  if (errno == EBADF) {
    (void)::open("/dev/null", O_RDWR);
  }
  return false;
}

// The terminal device a descriptor is open on, also through /dev/tty
// (whose own node names no terminal); nothing when it is none.
std::optional<unsigned> terminal_device(int fd) {
  unsigned device = 0;
  if (::ioctl(fd, TIOCGDEV, &device) == 0) {
    return device;
  }
  return std::nullopt;
}

// True when both descriptors are open on the same terminal.
bool same_terminal(int a, int b) {
  const auto first = terminal_device(a);
  return first && first == terminal_device(b);
}

// Standard input and output are asked in the order of their numbers, so
// that each closed one takes its own number back; standard error is only
// checked to be open.
struct StandardHandles {
  bool stdin_console = standard_handle_is_terminal(STDIN_FILENO);
  bool stdout_console = standard_handle_is_terminal(STDOUT_FILENO);
  StandardHandles() {
    if (::fcntl(STDERR_FILENO, F_GETFD) == -1 && errno == EBADF) {
      (void)::open("/dev/null", O_RDWR);
    }
  }
};

}  // namespace

ConsoleWiring::ConsoleWiring() {
  const StandardHandles standard;
  // The screen is drawn on standard output when it is a terminal that this
  // process may use: in the terminal's foreground (a program started in the
  // background writes as any background program does), and of a TERM that
  // is drawn on. Otherwise the output is the stream form.
  stdout_console_ = standard.stdout_console &&
                    codes::term_draws(std::getenv("TERM")) &&
                    terminal_signals::in_foreground(STDOUT_FILENO);
  // The stream form on a terminal still shows a file's bytes rather than
  // let them act on the terminal (clear it, set its title or clipboard).
  stdout_plain_terminal_ = standard.stdout_console && !stdout_console_;
  stdout_utf8_ = dos::cp437::locale_is_utf8(
      std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  stdin_console_ = standard.stdin_console;
  output_.reserve(kOutputBufferSize);
}

void ConsoleWiring::flush_output() {
  stdout_lost_ = !write_all(STDOUT_FILENO, output_) || stdout_lost_;
  output_.clear();
}

bool ConsoleWiring::flush_stdout() {
  flush_output();
  return !stdout_lost_;
}

void ConsoleWiring::write_stdout(std::string_view bytes) {
  if (stdout_console_) {
    // On the terminal the bytes must come after what was drawn so far.
    if (terminal_) {
      terminal_->flush();
    }
    stdout_lost_ = !write_all(STDOUT_FILENO, bytes) || stdout_lost_;
    return;
  }
  if (stdout_plain_terminal_) {
    // A glyph takes at most three bytes; the buffer keeps its size, so
    // nothing is allocated here.
    for (const char c : bytes) {
      if (output_.size() + 3 > kOutputBufferSize) {
        flush_output();
      }
      codes::append_visible(output_, static_cast<std::uint8_t>(c),
                            stdout_utf8_);
    }
    return;
  }
  if (output_.size() + bytes.size() > kOutputBufferSize) {
    flush_output();
  }
  if (bytes.size() >= kOutputBufferSize) {
    stdout_lost_ = !write_all(STDOUT_FILENO, bytes) || stdout_lost_;
    return;
  }
  output_.append(bytes);
}

Terminal& ConsoleWiring::terminal() {
  if (!terminal_) {
    terminal_ = std::make_unique<Terminal>(
        STDOUT_FILENO, [this] { return answering_keyboard(); });
  }
  return *terminal_;
}

Keyboard* ConsoleWiring::keyboard() {
  if (keyboard_looked_for_) {
    return keyboard_.get();
  }
  keyboard_looked_for_ = true;
  if (stdin_console_) {
    keyboard_ = std::make_unique<Keyboard>(STDIN_FILENO, false);
    keyboard_reads_screen_ =
        stdout_console_ && same_terminal(STDIN_FILENO, STDOUT_FILENO);
  } else if (stdout_console_) {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && same_terminal(fd, STDOUT_FILENO)) {
      keyboard_ = std::make_unique<Keyboard>(fd, true);
      keyboard_reads_screen_ = true;
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  return keyboard_.get();
}

Keyboard* ConsoleWiring::answering_keyboard() {
  Keyboard* k = keyboard();
  return keyboard_reads_screen_ ? k : nullptr;
}

std::optional<std::string> ConsoleWiring::poll_key() {
  flush_output();  // what was written is seen before the key is taken
  if (stdin_console_) {
    auto key = keyboard()->poll_key();
    if (!key && keyboard()->hung_up()) {
      // No key will come from a terminal that hung up (its hang-up signal
      // ignored): standard input is at its end, as a redirected one would
      // be, and the next key wait ends the program.
      stdin_console_ = false;
    }
    return key;
  }
  pause_briefly();
  return std::nullopt;
}

std::optional<std::uint8_t> ConsoleWiring::read_stdin_byte() {
  flush_output();  // what was written is seen before the key is taken
  unsigned char byte = 0;
  ssize_t n = 0;
  do {
    n = ::read(STDIN_FILENO, &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1) {
    return std::nullopt;
  }
  return byte;
}

void ConsoleWiring::discard_keys() {
  if (stdin_console_) {
    keyboard()->discard_keys();
  }
}

void ConsoleWiring::pause_briefly() {
  timespec pause{0, kPauseNanoseconds};
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

ConsoleWiring::Lease::Lease(Keyboard* keyboard) : keyboard_(keyboard) {
  if (keyboard_ != nullptr) {
    keyboard_->lend();
  }
}

ConsoleWiring::Lease::~Lease() {
  if (keyboard_ != nullptr) {
    keyboard_->take_back();
  }
}

ConsoleWiring::Lease ConsoleWiring::lend_to_program() {
  flush_output();
  if (terminal_) {
    terminal_->flush();
  }
  // The started program gets the terminal as this one found it.
  return Lease(keyboard_.get());
}

void ConsoleWiring::finish() {
  flush_output();
  if (terminal_) {
    terminal_->flush();
    terminal_->restore();
  }
  if (keyboard_) {
    keyboard_->restore();
  }
  terminal_signals::uninstall();
}

void ConsoleWiring::restore_at_once() {
  if (terminal_) {
    terminal_->restore_at_once();
  }
  if (keyboard_) {
    keyboard_->restore_at_once();
  }
}

}  // namespace host
