// The turns of the in-memory host: lock folders made and removed on the
// in-memory disk.
#include "host/memory/memory_directory_locks.h"

#include <algorithm>

namespace host {

// A turn of the in-memory host: its lock folders stand while it lives.
class MemoryDirectoryLocks::HeldDirectoryLock final : public DirectoryLock {
 public:
  explicit HeldDirectoryLock(MemoryDirectoryLocks& turns) : turns_(turns) {}
  ~HeldDirectoryLock() override {
    for (const std::string& lock : turns_.turn_files_) {
      turns_.disk_.erase_dir(lock);
    }
    turns_.turn_files_.clear();
  }
  HeldDirectoryLock(const HeldDirectoryLock&) = delete;
  HeldDirectoryLock& operator=(const HeldDirectoryLock&) = delete;

 private:
  MemoryDirectoryLocks& turns_;
};

Result<std::unique_ptr<DirectoryLock>> MemoryDirectoryLocks::lock_directories(
    std::string_view lock_name, std::span<const std::string> beside) {
  // One program runs on this host: a second turn while the first is held
  // is a mistake of the program.
  if (!turn_files_.empty()) {
    return {nullptr, Fault::Code(kLockViolation)};
  }
  std::vector<std::string> locks;
  for (const std::string& name : beside) {
    const auto r = names_.resolve(name);
    if (!r.ok() || !disk_.is_dir(MemoryDisk::parent_of(r.value))) {
      continue;
    }
    const std::string dir = MemoryDisk::parent_of(r.value);
    const std::string at = dir.ends_with('\\')
                               ? dir + std::string(lock_name)
                               : dir + "\\" + std::string(lock_name);
    if (std::find(locks.begin(), locks.end(), at) == locks.end()) {
      locks.push_back(at);
    }
  }
  for (const std::string& lock : locks) {
    if (disk_.has_file(lock) || disk_.is_dir(lock)) {
      return {nullptr, Fault::Code(kLockViolation)};
    }
  }
  ++turns_taken_;
  for (const std::string& lock : locks) {
    disk_.add_dir(lock);
  }
  turn_files_ = locks;
  return {std::make_unique<HeldDirectoryLock>(*this), {}};
}

}  // namespace host
