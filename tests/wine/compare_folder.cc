// The folder of the compared runs: made under a free 8.3 name, laid out,
// read back, removed.
#include "tests/wine/compare_folder.h"

#include <unistd.h>

#include <utility>

#include "tests/support/e2e_support.h"

namespace wine_tests {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return s;
}

}  // namespace

Folder::Folder() {
  for (unsigned n = static_cast<unsigned>(::getpid()) % 1000000;; ++n) {
    name_ = "WD" + std::to_string(n % 1000000);
    path_ = fs::path("/tmp") / name_;
    if (fs::create_directory(path_)) {
      break;
    }
  }
}

Folder::~Folder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void Folder::lay_out(const std::map<std::string, std::string>& files) const {
  for (const auto& e : fs::directory_iterator(path_)) {
    fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(e.path());
  }
  for (const auto& [name, bytes] : files) {
    if (name.ends_with("/")) {
      fs::create_directories(path_ / name);
    } else {
      fs::create_directories((path_ / name).parent_path());
      e2e::write_file(path_ / name, bytes);
    }
  }
}

std::map<std::string, std::string> Folder::contents() const {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(path_)) {
    std::string rel = fs::relative(e.path(), path_).string();
    if (upper(rel) == "~TXTSWAP.TMP") {
      rel = "~TXTSWAP.TMP";
    }
    if (e.is_directory()) {
      out[rel + "/"] = "";
    } else {
      out[rel] = e2e::read_file(e.path());
    }
  }
  return out;
}

std::string filled(std::string text, const Folder& folder) {
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"@DIR@", folder.dos_path()},
        {"@NAME@", folder.name()}}) {
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark)) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

}  // namespace wine_tests
