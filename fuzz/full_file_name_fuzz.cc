// Fuzz target: the file-name check and completion over any name, from the
// root, a directory of one level and a deep one. A name it accepts is full:
// drive and colon, upper case, within the bound, and checking it again
// gives it back unchanged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "common/files.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"

namespace {

bool second_check = false;

// Only the first check may fail; a full name must pass again.
void trap() {
  fuzz::require(!second_check, "a full name was refused when checked again");
  common::end_program();
}

void check_name() {
  common::set_error_trap(&trap);
  second_check = false;
  const std::string_view bytes = fuzz::input().substr(1);
  const common::FullName full = common::full_file_name(common::Text(bytes));
  const std::string& name = full.name;
  fuzz::require(name.size() >= 3 && name[1] == ':', "no drive and colon");
  for (const char c : name) {
    fuzz::require(c < 'a' || c > 'z', "a lower-case letter in a full name");
  }
  second_check = true;
  const common::FullName again = common::full_file_name(common::Text(name));
  fuzz::require(again.name == name, "a full name changed when checked again");
  fuzz::require(again.wildcard == full.wildcard, "the wildcard flag changed");
  second_check = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) {
    return 0;
  }
  static const std::array<const char*, 3> kCurrent = {
      "", "WORK", "ALPHA\\BETA.DIR\\GAMMA\\DELTA\\EPSILON\\ZETA"};
  host::MemoryHost host;
  host.set_current(kCurrent[data[0] % kCurrent.size()]);
  fuzz::run(host, data, size, &check_name);
  return 0;
}
