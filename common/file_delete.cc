// Deleting files by name or wildcard pattern: every ordinary file that
// matches is deleted in turn, none while a channel holds it open.
#include <algorithm>
#include <string>
#include <string_view>

#include "common/device_faults.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/runtime.h"
#include "dos/name_bytes.h"

namespace common {

namespace {

// A full name as the file system compares it: one kind of separator, and
// no blanks at the end of a base name or an extension.
std::string as_compared(std::string_view full) {
  std::string out;
  out.reserve(full.size());
  auto drop_blanks = [&out] {
    while (!out.empty() && out.back() == ' ') {
      out.pop_back();
    }
  };
  for (const char c : full) {
    if (dos::is_separator(c)) {
      drop_blanks();
      out.push_back('\\');
    } else if (c == '.') {
      drop_blanks();
      out.push_back(c);
    } else {
      out.push_back(c);
    }
  }
  drop_blanks();
  return out;
}

std::string_view last_component(std::string_view full) {
  const auto cut = full.find_last_of(dos::kSeparators);
  return cut == std::string_view::npos ? full : full.substr(cut + 1);
}

bool held_open(const std::string& full) {
  const std::string wanted = as_compared(full);
  return std::ranges::any_of(runtime().channels.open, [&](const auto& c) {
    return c && as_compared(c->full_name) == wanted;
  });
}

}  // namespace

void delete_files(const Text& name) {
  const FullName pattern = full_file_name(name);
  host::Host& host = the_host();
  const auto found = host.find_files(pattern.name);
  if (!found.ok() && is_device_failure(found.fault)) {
    raise_device_error(found.fault);
  }
  if (!found.ok() || found.value.empty()) {
    raise_error(53);
  }
  const std::string_view directory =
      std::string_view(pattern.name)
          .substr(0, pattern.name.size() - last_component(pattern.name).size());
  for (const std::string& match : found.value) {
    if (held_open(std::string(directory) +
                  std::string(last_component(match)))) {
      raise_error(55);
    }
    const host::Fault refused = host.delete_file(match);
    if (refused.ok()) {
      continue;
    }
    if (is_device_failure(refused)) {
      raise_device_error(refused);
    }
    raise_error(refused.code == host::kAccessDenied ? 75 : 53);
  }
}

bool file_exists(const Text& name) {
  const auto full = full_file_name_if_valid(name);
  if (!full) {
    return false;
  }
  const auto found = the_host().attributes(full->name);
  return found.ok() && !found.value.directory;
}

}  // namespace common
