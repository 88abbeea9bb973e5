// The guarded rewrite of the in-memory host: the old text put back from the
// copy on the in-memory disk.
#include "host/memory/memory_rewrite_guard.h"

namespace host {

bool MemoryRewriteGuard::begin(Handle copy, Handle target,
                               std::string_view mark) {
  const OpenFile* const from = files_.find(copy);
  const OpenFile* const to = files_.find(target);
  const auto marked = names_.resolve(mark);
  if (from == nullptr || to == nullptr || !marked.ok()) {
    return false;
  }
  rewrite_ = GuardedRewrite{from->path, to->path, marked.value};
  return true;
}

void MemoryRewriteGuard::end() {
  if (rewrite_) {
    (void)entries_.delete_file(rewrite_->mark);
    rewrite_.reset();
  }
}

void MemoryRewriteGuard::put_back() {
  if (!rewrite_) {
    return;
  }
  const GuardedRewrite r = *rewrite_;
  rewrite_.reset();
  FileData* const copy = disk_.find_file(r.copy);
  FileData* const target = disk_.find_file(r.target);
  if (copy == nullptr || target == nullptr || disk_.write_protected() ||
      faults_.injected(Call::kWrite, r.target)) {
    return;
  }
  std::string& bytes = target->bytes;
  const std::size_t old_size = copy->bytes.size();
  if (old_size > bytes.size() && old_size - bytes.size() > disk_.bytes_free()) {
    return;
  }
  disk_.free_bytes(bytes.size());
  disk_.use_bytes(old_size);
  bytes = copy->bytes;
  if (FileData* const mark = disk_.find_file(r.mark); mark != nullptr) {
    disk_.free_bytes(mark->bytes.size());
    disk_.erase_file(r.mark);
    disk_.give_back_entry();
  }
}

}  // namespace host
