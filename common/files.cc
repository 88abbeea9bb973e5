// Text-file channels (first cut).
#include "common/files.h"

#include "common/errors.h"

namespace common {

FullName full_file_name(const Text& name) { return FullName{std::string(name.view()), false}; }
void open_input(const Text&, int) { raise_error(53); }
void open_output(const Text&, int) { raise_error(53); }
void open_append(const Text&, int) { raise_error(53); }
Text read_line(int) { raise_error(62); }
bool at_end(int) { return true; }
void write_line(int, const Text&) { raise_error(52); }
void close_channel(int) {}
void close_all() {}
void delete_files(const Text&) { raise_error(53); }

}  // namespace common
