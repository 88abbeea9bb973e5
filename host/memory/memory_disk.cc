// The disk of the in-memory host: its entries held in maps by full name, so
// that a directory's entries are the names that follow its own.
#include "host/memory/memory_disk.h"

#include <algorithm>

namespace host {

MemoryDisk::MemoryDisk() { dirs_["C:\\"] = true; }

FileData* MemoryDisk::find_file(const std::string& full) {
  const auto it = files_.find(full);
  return it == files_.end() ? nullptr : &it->second;
}

const FileData* MemoryDisk::find_file(const std::string& full) const {
  const auto it = files_.find(full);
  return it == files_.end() ? nullptr : &it->second;
}

void MemoryDisk::add_dir_and_parents(const std::string& full) {
  std::string path = full;
  while (path != "C:\\") {
    dirs_[path] = true;
    path = parent_of(path);
  }
}

std::vector<std::string> MemoryDisk::children(const std::string& dir) const {
  const std::string prefix = dir == "C:\\" ? dir : dir + "\\";
  std::vector<std::string> out;
  const auto collect = [&](const auto& entries) {
    for (auto it = entries.lower_bound(prefix);
         it != entries.end() && it->first.starts_with(prefix); ++it) {
      const std::string rest = it->first.substr(prefix.size());
      if (!rest.empty() && rest.find('\\') == std::string::npos) {
        out.push_back(rest);
      }
    }
  };
  collect(files_);
  collect(dirs_);
  return out;
}

bool MemoryDisk::holds_anything(const std::string& dir) const {
  const std::string prefix = dir + "\\";
  const auto inside = [&](const std::string& p) {
    return p.rfind(prefix, 0) == 0;
  };
  return std::any_of(files_.begin(), files_.end(),
                     [&](const auto& f) { return inside(f.first); }) ||
         std::any_of(dirs_.begin(), dirs_.end(),
                     [&](const auto& d) { return inside(d.first); });
}

std::vector<std::string> MemoryDisk::file_names() const {
  std::vector<std::string> out;
  out.reserve(files_.size());
  for (const auto& [name, data] : files_) {
    out.push_back(name);
  }
  return out;
}

std::string MemoryDisk::parent_of(const std::string& full) {
  const auto slash = full.rfind('\\');
  if (slash <= 2) {
    return "C:\\";
  }
  return full.substr(0, slash);
}

std::string MemoryDisk::last_component(const std::string& full) {
  return full.substr(full.rfind('\\') + 1);
}

Fault MemoryDisk::file_place(const std::string& full, bool device) const {
  if (!is_dir(parent_of(full))) {
    return Fault::Code(kPathNotFound);
  }
  if (!device && is_dir(full)) {
    return Fault::Code(kAccessDenied);
  }
  return {};
}

Fault MemoryDisk::take_entry() {
  if (entries_free_) {
    if (*entries_free_ == 0) {
      return Fault::Code(kDirectoryFull);
    }
    --*entries_free_;
  }
  return {};
}

void MemoryDisk::give_back_entry() {
  if (entries_free_) {
    ++*entries_free_;
  }
}

}  // namespace host
