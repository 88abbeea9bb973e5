// The file-name check and completion: a name as a program gives it becomes
// a full name (drive, colon, path, 8.3 components in upper case), with "."
// and ".." resolved and every name the rules refuse raising error 64.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/errors.h"
#include "common/files.h"
#include "common/runtime.h"
#include "dos/eight_three.h"
#include "dos/name_bytes.h"

namespace common {

namespace {

// The longest current-directory prefix the system can hand out: "C:\", 63
// bytes of path and the closing "\". A longer one (a host directory deeper
// than the system allows) does not count against the bound of a full name.
constexpr std::size_t kLongestPrefix = 67;

// Builds a full name byte by byte from the drive (and current directory)
// onwards, one component after the other.
class NameBuilder {
 public:
  // `quiet`: a name the rules refuse is only noted (`refused`), not raised.
  NameBuilder(std::string start, std::size_t limit, bool quiet = false)
      : full_(std::move(start)),
        limit_(limit),
        component_(full_.size()),
        quiet_(quiet) {}

  [[nodiscard]] bool refused() const { return refused_; }

  void take(char typed) {
    if (refused_) {
      return;
    }
    const char c = dos::upper_byte(typed);
    // Every byte counts against the bound as it is appended, also one that
    // a rule below takes out again.
    grow_check(1);
    if (dos::is_separator(c)) {
      end_component(c);
    } else if (dots_ > 0) {
      // Only "." and ".." may begin with a dot.
      if (c != '.' || dots_ == 2) {
        refuse();
      }
      dots_ = 2;
      full_.push_back(c);
    } else if (c == '.' && full_.size() == component_) {
      dots_ = 1;
      full_.push_back(c);
    } else if (refused_in_name(c)) {
      refuse();
    } else {
      name_byte(c);
    }
  }

  FullName finish() {
    // A last "." or ".." is resolved as if a separator followed it.
    if (dots_ > 0) {
      resolve_dots();
    }
    return FullName{full_, wildcard_};
  }

 private:
  void refuse() {
    if (!quiet_) {
      raise_error(64);
    }
    refused_ = true;
  }

  void grow_check(std::size_t n) {
    if (full_.size() + n > limit_) {
      refuse();
    }
  }

  // A byte of a name, or a dot that is not the first byte of its component.
  void name_byte(char c) {
    switch (cut_.take(c)) {
      case dos::EightThreeCut::Step::kRefuse:
        refuse();
        return;
      case dos::EightThreeCut::Step::kDrop:
        return;
      case dos::EightThreeCut::Step::kDotThenKeep:
        grow_check(2);
        full_.push_back('.');
        break;
      case dos::EightThreeCut::Step::kKeep:
        break;
    }
    full_.push_back(c);
    wildcard_ = wildcard_ || c == '*' || c == '?';
  }

  void end_component(char separator) {
    if (dots_ > 0) {
      resolve_dots();
    } else {
      full_.push_back(separator);
      component_ = full_.size();
    }
    dots_ = 0;
    cut_ = {};
    wildcard_ = false;
  }

  // Removes a "." component with its separator, or a ".." component with
  // the component before it.
  void resolve_dots() {
    full_.resize(component_);
    if (dots_ == 2) {
      // full_ ends in the separator before ".."; the root one is at 2.
      const std::size_t separator = component_ - 1;
      if (separator <= kRootSeparator) {
        refuse();
        return;
      }
      std::size_t previous = separator - 1;
      while (previous > kRootSeparator && !dos::is_separator(full_[previous])) {
        --previous;
      }
      full_.resize(previous + 1);
      component_ = full_.size();
    }
    dots_ = 0;
  }

  static constexpr std::size_t kRootSeparator = 2;  // "C:\"

  std::string full_;
  std::size_t limit_;
  std::size_t component_;  // where the current component begins
  int dots_ = 0;           // 1 for ".", 2 for ".."
  dos::EightThreeCut cut_;
  bool wildcard_ = false;
  bool quiet_;
  bool refused_ = false;
};

}  // namespace

bool refused_in_name(char c) { return dos::refused_name_byte(c); }

namespace {

// `full_file_name`, or with `quiet` nothing where it would raise.
std::optional<FullName> complete_name(const Text& name, bool quiet) {
  const std::string_view typed = name.view();
  char drive = 0;
  std::string_view rest = typed;
  if (typed.size() >= 2 && typed[1] == ':') {
    drive = dos::upper_byte(typed[0]);
    rest = typed.substr(2);
  } else {
    drive = dos::upper_byte(the_host().current_drive());
  }
  std::string start{drive, ':'};
  std::size_t limit = kFullNameLimit;
  if (rest.empty() || !dos::is_separator(rest.front())) {
    const auto dir = the_host().current_directory(drive);
    if (!dir.ok()) {
      if (quiet) {
        return std::nullopt;
      }
      raise_error(68);
    }
    start += '\\';
    start += dir.value;
    if (start.back() != '\\') {
      start += '\\';
    }
    if (start.size() > kLongestPrefix) {
      limit += start.size() - kLongestPrefix;
    }
  }
  NameBuilder builder(std::move(start), limit, quiet);
  for (const char c : rest) {
    builder.take(c);
  }
  FullName full = builder.finish();
  if (builder.refused()) {
    return std::nullopt;
  }
  return full;
}

}  // namespace

FullName full_file_name(const Text& name) {
  return *complete_name(name, false);
}

std::optional<FullName> full_file_name_if_valid(const Text& name) {
  return complete_name(name, true);
}

}  // namespace common
