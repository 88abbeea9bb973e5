// How DOS names find the entries of the in-memory disk: a name as a program
// gives it ("A.TXT", "..\DIR\B.TXT", "C:\WORK\REPORT.TEX") made the full
// name of the entry it finds, as the host holds it ("C:\WORK\report.text").
#ifndef HOST_MEMORY_MEMORY_NAMES_H_
#define HOST_MEMORY_MEMORY_NAMES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/memory/memory_disk.h"

namespace host {

// A DOS name is taken from the root: a drive other than C: is an unknown
// unit, a name without a leading backslash starts at the current directory,
// "." stays and ".." goes up ("/" serves as "\"). Then each component finds
// the entry of its directory whose very name it is (blanks at the end of
// base and extension not counted), else the entry whose name the DOS name
// rules make the same 8.3 name: upper-cased, a base of up to eight bytes
// and an extension of up to three (see dos_names.h). A component that finds
// nothing gives the name a new entry would get: its 8.3 form, or, when the
// rules refuse it, the component upper-cased, which no entry is found by.
// NUL as the last component is the device, never an entry.
class MemoryNames {
 public:
  explicit MemoryNames(const MemoryDisk& disk) : disk_(disk) {}

  // A DOS name as the entry it names: "C:\DIR\NAME". Refused as a drive
  // other than C: (unknown unit), an empty name or ".." above the root (3).
  [[nodiscard]] Result<std::string> resolve(std::string_view name) const;
  // A DOS name as components from the root: drive, current directory, "."
  // and ".." done (".." above the root is path not found), each component
  // as given.
  [[nodiscard]] Result<std::vector<std::string>> dos_parts(
      std::string_view name) const;
  // The entry the first count components name, as the host holds it
  // ("C:\DIR\name"): each component is the entry it finds by the DOS name
  // rules, or, when it finds none, the name a new entry would get.
  [[nodiscard]] std::string stored_path(const std::vector<std::string>& parts,
                                        std::size_t count) const;
  // The DOS name of the directory the first count components name, as
  // given, with the backslash a file name follows: "C:\" or "C:\DIR\".
  [[nodiscard]] static std::string dos_directory(
      const std::vector<std::string>& parts, std::size_t count);
  // The current directory as DOS shows it, each component its DOS form,
  // without drive and leading backslash.
  [[nodiscard]] std::string dos_current() const;

 private:
  // The entry of a directory that a DOS name component finds.
  [[nodiscard]] std::optional<std::string> entry_in(
      const std::string& dir, const std::string& part) const;

  const MemoryDisk& disk_;
};

}  // namespace host

#endif  // HOST_MEMORY_MEMORY_NAMES_H_
