// The contract every host holds: the world a contract case runs in (a host
// whose current directory is an empty scratch directory, and ways to set that
// directory up and look into it behind the host's back), and the suites.
// A host joins a suite with one INSTANTIATE_TEST_SUITE_P line naming a
// factory for its world.
//
// The calls of `Host` that no case covers, and why:
// - command_tail: each host takes it from its own process (the arguments,
//   the command line), which a case cannot set; the programs' runs cover it.
// - same_file, command_line_name, copy_source_fault (beyond files nothing
//   holds): the answers differ between hosts by design (links, the
//   interpreter's quoting, sharing); the hosts' tests and the runs.
// - begin_rewrite, end_rewrite: they act as the program ends or is ended
//   by a signal; the hosts' tests and TXTSWAP's runs.
// - screen, stdout_is_console, write_stdout, flush_stdout,
//   stdin_is_console, poll_key, read_stdin_byte, discard_keys: what they
//   do hangs on what the test process's standard handles are (a terminal,
//   a console, a file, a pipe); the hosts' tests, the terminal and console
//   runs.
// - pause_briefly: a pause and nothing else.
// - system_full_name, write_system_line: names in the operating system's
//   own form, which the in-memory host has none of; the real hosts' tests
//   and DAYDIR's runs.
// - finish, end_now: they end the program, its terminal and its turns; the
//   programs' runs.
#ifndef HOST_HOST_CONTRACT_H_
#define HOST_HOST_CONTRACT_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace host {

// A scratch directory and the host that works in it. Names given to the
// world are relative to the scratch directory, with "\" between components,
// and are taken byte for byte as the host's own names (so "A.TXT" is that
// entry, "report.text" an entry with a long lower-case name).
class ContractWorld {
 public:
  ContractWorld() = default;
  ContractWorld(const ContractWorld&) = delete;
  ContractWorld& operator=(const ContractWorld&) = delete;
  virtual ~ContractWorld() = default;

  virtual Host& host() = 0;
  // An ordinary file with these bytes; directories on the way are made.
  virtual void plant_file(const std::string& name,
                          const std::string& bytes) = 0;
  virtual void plant_directory(const std::string& name) = 0;
  // Takes away the right to write the file: DOS's read-only attribute.
  virtual void make_read_only(const std::string& name) = 0;
  // The bytes of a file, or nothing when no file has that very name.
  [[nodiscard]] virtual std::optional<std::string> bytes_of(
      const std::string& name) = 0;
  [[nodiscard]] virtual bool directory_exists(const std::string& name) = 0;
  // The names in a directory of the scratch directory ("" for itself),
  // sorted, as the host holds them.
  [[nodiscard]] virtual std::vector<std::string> names_in(
      const std::string& dir) = 0;
  // Adds the entry "name=value" to the environment the host answers, for
  // the case's length; false when this world cannot.
  virtual bool plant_variable(const std::string& /*name*/,
                              const std::string& /*value*/) {
    return false;
  }

  // ---- Faults of the medium, for the suite HostMediumContract only. Each
  // sets up a directory `name` of the scratch directory on a medium that
  // fails in that way and returns false when this host cannot be made to
  // (the case then skips, saying why in `why_not`).
  // A disk with about `bytes` free.
  virtual bool small_disk(const std::string& name, std::size_t bytes) = 0;
  // A disk with room for `entries` more entries (files or directories).
  virtual bool few_entries(const std::string& name, std::size_t entries) = 0;
  // A write-protected disk that holds the file `file` with `bytes`.
  virtual bool write_protected(const std::string& name, const std::string& file,
                               const std::string& bytes) = 0;
  [[nodiscard]] virtual std::string why_not() const = 0;
};

// How a suite gets a fresh world for each case.
struct HostFactory {
  const char* name;
  std::unique_ptr<ContractWorld> (*make)();
};

inline void PrintTo(const HostFactory& factory, std::ostream* os) {
  *os << factory.name;
}

inline std::string host_factory_name(
    const ::testing::TestParamInfo<HostFactory>& info) {
  return info.param.name;
}

// The base of the contract fixtures: a fresh world per case, and the DOS
// full names of the scratch directory's entries.
class ContractTest : public ::testing::TestWithParam<HostFactory> {
 protected:
  void SetUp() override;

  Host& host() { return world_->host(); }
  ContractWorld& world() { return *world_; }
  // The DOS full name of an entry of the scratch directory ("" for the
  // scratch directory itself, without a backslash at its end).
  [[nodiscard]] std::string full(std::string_view name) const;
  // The scratch directory as the host names it, without the drive:
  // "TMP\HC1234" (for directory calls relative to the root).
  [[nodiscard]] const std::string& scratch() const { return scratch_; }

  // The whole content behind a DOS name, or the fault of opening or
  // reading it.
  Result<std::string> read_all(std::string_view dos_name);
  // Creates a file through the host and writes bytes to it.
  Fault write_new(std::string_view dos_name, std::string_view bytes);

 private:
  std::unique_ptr<ContractWorld> world_;
  std::string drive_;
  std::string scratch_;
};

// Every host: the interface's calls in DOS terms, on names that are already
// DOS names.
class HostContract : public ContractTest {};
// Hosts whose DOS names are derived: a host entry with a long or lower-case
// name is seen under the 8.3 name the DOS name rules derive from it (the
// Linux and in-memory hosts; the Windows host's names are the file system's
// own, long and short).
class HostDerivedNameContract : public ContractTest {};
// Hosts whose medium can be made to fill up or be write-protected.
class HostMediumContract : public ContractTest {};

std::span<const std::uint8_t> as_bytes(std::string_view s);

}  // namespace host

#endif  // HOST_HOST_CONTRACT_H_
