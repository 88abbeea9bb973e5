// DAYDIR_CWD_FILE read at the start and written at the end, through the
// host's names in the operating system's own form.
#include "daydir/final_directory.h"

#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/runtime.h"
#include "daydir/program_values.h"

namespace daydir {

namespace {

constexpr std::string_view kFileVariable = "DAYDIR_CWD_FILE";

// Runs once the host has finished, after the program's own output.
void write_final_directory() {
  host::Host& host = common::the_host();
  host.write_system_line(values().final_directory_file,
                         host.system_full_name(""));
}

}  // namespace

void hand_on_final_directory() {
  host::Host& host = common::the_host();
  const std::string file = host.system_variable(kFileVariable);
  if (!file.empty()) {
    values().final_directory_file = host.system_full_name(file);
  }
  if (!values().final_directory_file.empty()) {
    common::set_end_step(&write_final_directory);
  }
}

}  // namespace daydir
