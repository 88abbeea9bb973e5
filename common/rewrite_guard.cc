// The mark of a rewrite written, read and deleted, and the host's guard of
// the rewrite taken up and given back over the channels' handles.
#include "common/rewrite_guard.h"

#include <array>
#include <cstdint>
#include <span>

#include "common/channel_table.h"
#include "common/copy_check.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/runtime.h"

namespace common {

void write_mark(const Text& mark, const std::string& target) {
  host::Host& host = the_host();
  const auto made = host.create_file(full_file_name(mark).name);
  if (!made.ok()) {
    raise_copy_fault(made.fault);
  }
  const std::string line = target + "\r\n";
  const auto written = host.write(
      made.value, std::span(reinterpret_cast<const std::uint8_t*>(line.data()),
                            line.size()));
  const host::Fault closed = host.close(made.value);
  if (!written.ok()) {
    raise_copy_fault(written.fault);
  }
  if (written.value < line.size()) {
    raise_error(61);
  }
  if (!closed.ok()) {
    raise_copy_fault(closed);
  }
}

std::string read_mark(const Text& mark) {
  host::Host& host = the_host();
  const auto opened =
      host.open_file(full_file_name(mark).name, host::OpenMode::kRead);
  if (!opened.ok()) {
    return {};
  }
  std::array<std::uint8_t, 255> bytes{};
  const auto got = host.read(opened.value, std::span(bytes));
  host.close(opened.value);
  if (!got.ok()) {
    return {};
  }
  std::string line(reinterpret_cast<const char*>(bytes.data()), got.value);
  return line.substr(0, line.find_first_of("\r\n"));
}

void delete_quietly(const std::string& full_name) {
  (void)the_host().delete_file(full_name);
}

bool guard_rewrite(int copy, int target, const Text& mark) {
  const Channel* from = find_channel(copy);
  const Channel* to = find_channel(target);
  return from != nullptr && to != nullptr &&
         the_host().begin_rewrite(from->handle, to->handle,
                                  full_file_name(mark).name);
}

void end_rewrite_guard() { the_host().end_rewrite(); }

}  // namespace common
