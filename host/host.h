// The operating system as the common services see it: one interface with DOS
// meanings. Paths are DOS full names ("C:\DIR\FILE.EXT"), refusals are DOS
// error codes or critical-error kinds, the screen is 80 by 25 cells with
// attributes. Only host/ implements it; nothing above it ever sees errno.
#ifndef HOST_HOST_H_
#define HOST_HOST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/error_codes.h"

namespace host {

// The DOS error codes and critical-error kinds that the host reports for
// refused calls. They are DOS's own (dos/error_codes.h); the names are
// brought into host because every host and every caller of one speaks them.
using dos::Critical;
using dos::kAccessDenied;
using dos::kBadFormat;
using dos::kCurrentDirectory;
using dos::kDirectoryFull;
using dos::kDiskFull;
using dos::kFileNotFound;
using dos::kInsufficientMemory;
using dos::kInvalidDrive;
using dos::kInvalidHandle;
using dos::kLockViolation;
using dos::kPathNotFound;
using dos::kSeekError;
using dos::kSharingViolation;
using dos::kTooManyOpenFiles;

// The outcome of a host call: nothing (success), a DOS error code, or a
// critical error. `on_device` tells a character device from a disk drive,
// which the device-failure mapping needs.
struct Fault {
  std::uint16_t code = 0;
  Critical critical = Critical::kNone;
  bool on_device = false;

  [[nodiscard]] bool ok() const {
    return code == 0 && critical == Critical::kNone;
  }
  static Fault Code(std::uint16_t c) {
    return Fault{c, Critical::kNone, false};
  }
  static Fault Crit(Critical k, bool device = false) {
    return Fault{0, k, device};
  }
};

template <class T>
struct Result {
  T value{};
  Fault fault;
  [[nodiscard]] bool ok() const { return fault.ok(); }
};

using Handle = int;

enum class OpenMode : std::uint8_t { kRead, kWrite, kReadWrite };
enum class Whence : std::uint8_t { kStart, kCurrent, kEnd };

// What DOS's attribute call tells of a file or directory.
struct Attributes {
  bool directory = false;
  bool read_only = false;
  // Not DOS's: the file belongs to another user of a system that has them;
  // it is no ordinary file (a device, a pipe, a socket).
  bool others = false;
  bool special = false;
};

struct DateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

struct Position {
  int row = 1;
  int column = 1;
};

// The text screen: cells of a character code and an attribute, rows and
// columns 1-based. Rows 1 to 24 form the text area that scrolls.
class Screen {
 public:
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  virtual ~Screen() = default;

  [[nodiscard]] virtual int columns() const = 0;
  [[nodiscard]] virtual int rows() const = 0;
  // Where the cursor stands now: asked when the screen is first used (a run
  // that shows nothing never asks) and again after a started program has
  // run once the screen has been used, as that program may have moved it.
  virtual Position cursor() = 0;
  virtual void put(int row, int column, std::uint8_t code,
                   std::uint8_t attribute) = 0;
  // Rows top..bottom move up by one; row bottom becomes blanks in attribute.
  virtual void scroll_up(int top, int bottom, std::uint8_t attribute) = 0;
  // Rows top..bottom become blanks in attribute.
  virtual void clear(int top, int bottom, std::uint8_t attribute) = 0;
  virtual void move_cursor(int row, int column) = 0;
  virtual void bell() = 0;
  // Makes everything drawn so far visible.
  virtual void flush() = 0;
};

// The lock folders of a turn (see `Host::lock_directories`): while it lives,
// no other program, on this machine or another, holds the same turn.
// Destroying it gives the turn back.
class DirectoryLock {
 public:
  DirectoryLock() = default;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  virtual ~DirectoryLock() = default;
};

// The operating system. Not copyable; one instance per program run.
class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;

  // The bytes that followed the program's name, as one text (arguments
  // joined with single blanks). A carriage return ends it.
  virtual std::string command_tail() = 0;

  // ---- Files. Paths are DOS full names as `full_file_name` makes them.
  // Opens an existing file. A directory or a read-only file opened for
  // writing is access denied.
  virtual Result<Handle> open_file(std::string_view path, OpenMode mode) = 0;
  // Creates a file with ordinary attributes, or empties an existing one.
  virtual Result<Handle> create_file(std::string_view path) = 0;
  // Opens a file for reading and writing, making it with ordinary
  // attributes when it does not exist; a file that exists, also one that
  // another program has just made, keeps what it holds.
  virtual Result<Handle> open_or_create_file(std::string_view path) = 0;
  virtual Result<std::size_t> read(Handle h, std::span<std::uint8_t> buf) = 0;
  // Fewer bytes written than given means the disk is full.
  virtual Result<std::size_t> write(Handle h,
                                    std::span<const std::uint8_t> buf) = 0;
  virtual Result<std::int64_t> seek(Handle h, std::int64_t offset,
                                    Whence whence) = 0;
  // From now on every write on the handle lands at the end of the file as
  // it stands at that moment, also when other programs lengthen it in
  // between, and one write is never mixed with another program's write.
  virtual Fault append_writes(Handle h) = 0;
  // Cuts the file at the current position (DOS: a write of zero bytes).
  virtual Fault truncate(Handle h) = 0;
  virtual Fault close(Handle h) = 0;
  // True when the handle is a character device rather than a disk file.
  virtual bool is_device(Handle h) = 0;
  virtual Fault delete_file(std::string_view path) = 0;
  // The ordinary files (not directories) matching a pattern whose last
  // component may hold "*" and "?", as DOS matches them against 8.3 names.
  // Returns the matching full names; refusals as DOS codes (3, a missing
  // directory). An empty list is not an error.
  virtual Result<std::vector<std::string>> find_files(
      std::string_view pattern) = 0;
  // The attributes of the file or directory a name finds; 2 when there is
  // none, 3 when a directory on the way is missing. The NUL device is a
  // file.
  virtual Result<Attributes> attributes(std::string_view path) = 0;
  // True when two full names find one and the same file (through a link,
  // under another name); false also when either finds nothing. A host that
  // cannot tell compares the names.
  virtual bool same_file(std::string_view a, std::string_view b) {
    return a == b;
  }

  // ---- Files replaced as a whole (the command interpreter's COPY).
  // Starts the file that is to replace `path` (or to be made under its DOS
  // name) once it is complete. Its bytes are written through the handle
  // (write, copy_rest); it has no name that any program can find until the
  // interpreter names it (`InterpreterHost::commit_replacement`), and
  // closing the handle instead throws it away.
  // Where the file system allows, a program that ends or is killed before
  // the commit leaves nothing of it behind. The NUL device gives a handle
  // that keeps nothing. Refusals: 3 a missing directory or a name the rules
  // refuse; 5 a directory, a device other than NUL or a read-only file; 32
  // a file open on a handle of this program (a file copied onto itself); 82
  // no room for an entry; the medium's critical errors.
  virtual Result<Handle> create_replacement(std::string_view path) = 0;
  // Copies what is left of the file open on `from`, from its position to
  // its end, to `to` at its position; both positions move past the bytes
  // copied. 39 when the disk filled up part of the way.
  virtual Fault copy_rest(Handle from, Handle to) = 0;

  // ---- A file rewritten from a whole copy of its old text (TXTSWAP).
  // From now until `end_rewrite`, the file open on `target` is rewritten
  // from the old text in the file open on `copy`, and the file `mark` (a
  // DOS full name) beside the copy says so. If the program ends before
  // `end_rewrite` (its end, `end_now`, or a signal or console event that
  // ends it), the old text is first put back: written over the target from
  // its start and the target cut where it ends; then the mark is deleted.
  // Where that fails, target, copy and mark are left as they are. Either
  // handle may be closed meanwhile. False when this host cannot put the
  // text back (the mark alone then tells a later run); a host without this
  // part never can.
  virtual bool begin_rewrite(Handle /*copy*/, Handle /*target*/,
                             std::string_view /*mark*/) {
    return false;
  }
  // The target holds the whole new text: nothing is to be put back, and
  // the mark is deleted (a signal meanwhile ends the program only after).
  virtual void end_rewrite() {}

  // ---- Drives and directories.
  virtual char current_drive() = 0;
  // The current directory of a drive, without drive and leading backslash:
  // "" for the root, "WORK\MAIN" below it. A drive that does not exist is
  // refused (critical: unknown unit, or code 15).
  virtual Result<std::string> current_directory(char drive) = 0;
  // Directory names come as the program gave them, unchanged.
  virtual Fault make_directory(std::string_view name) = 0;
  virtual Fault remove_directory(std::string_view name) = 0;
  virtual Fault change_directory(std::string_view name) = 0;

  // Takes the turn `lock_name` (an 8.3 name) in the directory of each file
  // of `beside` (DOS full names; a file need not exist, and a link is
  // followed to the directory of the file it names), each directory once
  // however it is named: a lock folder of that name made there (making a
  // folder is one step at the file server, also on a network disk), which
  // runs on other machines sharing the disk see too. Waits while
  // another run holds any of them, giving back those it has in between, so
  // that two runs never wait on each other; refuses with 33 (lock
  // violation) when the wait has lasted a bounded time. A lock folder whose
  // run has ended is taken as given back (at once when that run was on
  // this machine, else once it has stayed unchanged for a while). The turn
  // lasts until it is destroyed or the program ends, also through a
  // terminating signal; started programs do not hold it. A directory where
  // no lock folder can be made is left out (on Linux the runs of this machine
  // still take turns there).
  virtual Result<std::unique_ptr<DirectoryLock>> lock_directories(
      std::string_view lock_name, std::span<const std::string> beside) = 0;

  // ---- Date, time, environment, programs.
  virtual DateTime now() = 0;
  // The environment block: "NAME=value" entries in order.
  virtual std::vector<std::string> environment() = 0;
  // Starts a program with a command tail, waits for it, ignores its status.
  // Refusals: 2/3 not found, 5 access denied, 8 no memory, 11 bad format.
  virtual Fault run_child_program(std::string_view path,
                                  std::string_view tail) = 0;
  // A file name as it is to stand in a command for the command interpreter,
  // so that the interpreter reads it as that one name and nothing else:
  // unchanged, or quoted where the interpreter reads some of its bytes as
  // its own syntax. Nothing when the interpreter cannot be given the name
  // at all.
  virtual std::optional<std::string> command_line_name(
      std::string_view name) = 0;
  // Why the command interpreter is not to be given this file to copy,
  // asked before it is started: nothing when it may (also for a name that
  // finds nothing, whose copy then fails quietly); 2 for a device that is
  // never read (every device but NUL, where the system's device names are
  // devices), whose copy would wait on a keyboard or a port; 32 or 33 for
  // a file that another program holds without letting it be read.
  virtual Fault copy_source_fault(std::string_view path) = 0;
  // Gives a file ordinary attributes: neither read-only, hidden nor system
  // (DOS's call that sets a file's attributes, with none). 2 when the name
  // finds no file.
  virtual Fault make_ordinary(std::string_view path) = 0;

  // ---- Console.
  virtual Screen& screen() = 0;
  // False when standard output is a file, a pipe or another device.
  virtual bool stdout_is_console() = 0;
  virtual void write_stdout(std::string_view bytes) = 0;
  virtual bool stdin_is_console() = 0;
  // A key press if one is waiting: one byte, or 0 and a scan code. When none
  // is waiting it returns nothing after at most a short pause, so that a
  // loop around it does not keep a processor busy.
  virtual std::optional<std::string> poll_key() = 0;
  // One byte of redirected standard input, read on its own so that what
  // follows is left for the next reader; nothing at its end.
  virtual std::optional<std::uint8_t> read_stdin_byte() = 0;
  // Throws away keys already typed.
  virtual void discard_keys() = 0;
  virtual void pause_briefly() = 0;

  // ---- Names in the operating system's own form, for what a program hands
  // on to the shell that started it. A host without such names (the
  // in-memory one) answers none and writes nothing.
  // The value of the environment variable `name` (matched as the system
  // matches its variables), in the operating system's own form; empty when
  // it is not set.
  virtual std::string system_variable(std::string_view /*name*/) { return {}; }
  // The full name of `name`, a name in the operating system's own form taken
  // in the current directory; the current directory itself for an empty
  // name. Empty when there is none (the current directory no longer exists).
  virtual std::string system_full_name(std::string_view /*name*/) { return {}; }
  // Makes the file `name` (a full name as `system_full_name` gives it), or
  // empties the one there, and writes `line` to it with the line end of the
  // system's own text files; an empty line leaves the file empty.
  virtual void write_system_line(std::string_view /*name*/,
                                 std::string_view /*line*/) {}

  // Called once as the program ends: output written out, the terminal left
  // sane.
  virtual void finish() = 0;
  // Ends the program at once with status 0, taking no memory: what is held
  // for standard output written out, the terminal left sane (nothing else
  // of `finish`), and then `last_words` written to standard output as they
  // are. For a program that has run out of memory even for its report.
  [[noreturn]] virtual void end_now(std::string_view last_words) = 0;
};

}  // namespace host

#endif  // HOST_HOST_H_
