// TXTSWAP's copy guarded: the old copy and its mark looked at before the
// copy, the copy's coming about checked after it, and the mark set around
// the rewrite of the target, with the host guarding the rewrite meanwhile.
#include "txtswap/copy_guard.h"

#include "common/copy_check.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/rewrite_guard.h"
#include "txtswap/program_values.h"

namespace txtswap {

namespace {

using common::Found;

bool is_file(Found f) {
  return f == Found::kFile || f == Found::kReadOnly || f == Found::kOthersFile;
}

}  // namespace

bool prepare_copy(const common::Text& file_name) {
  ProgramValues& v = values();
  const common::Text copy(kCopyName);
  const common::Text mark(kMarkName);
  const Found old_copy = common::look_for(copy);
  if (is_file(common::look_for(mark))) {
    if (is_file(old_copy)) {
      v.marked_target = common::read_mark(mark);
      common::raise_error(58);
    }
    // The copy was put back or thrown away by hand: the mark is stale.
    common::delete_old_file(mark);
  }
  // An old copy that cannot be replaced is older than this run, and would
  // be read as the file's text: the run ends with the error its deletion
  // at the end would give, before anything is copied or written.
  if (old_copy == Found::kReadOnly) {
    common::raise_error(75);
  }
  const Found target = common::look_for(file_name);
  const bool there = is_file(target) || target == Found::kUnreachable;
  if (!is_file(old_copy)) {
    return there;
  }
  if (!there) {
    if (old_copy == Found::kOthersFile) {
      common::raise_error(53);
    }
    return false;
  }
  // A target that is the copy itself (a link to it) is refused later as a
  // file in use, with the copy whole.
  if (!common::same_file(file_name, copy)) {
    common::delete_old_file(copy);
  }
  return there;
}

void check_copy_made(const common::Text& file_name, bool target_there) {
  const common::Text copy(kCopyName);
  if (target_there && !is_file(common::look_for(copy))) {
    common::raise_copy_refusal(file_name, copy);
  }
}

void open_target(const common::Text& file_name) {
  ProgramValues& v = values();
  const common::Text mark(kMarkName);
  v.mark_full_name = common::full_file_name(mark).name;
  v.rewrite = Rewrite::kMarked;
  common::write_mark(mark, common::full_file_name(file_name).name);
  common::open_output(file_name, kTargetChannel);
  v.rewrite = Rewrite::kUnderWay;
  v.guarded = common::guard_rewrite(kCopyChannel, kTargetChannel, mark);
}

void close_target() {
  common::close_all();
  ProgramValues& v = values();
  v.rewrite = Rewrite::kNotBegun;
  if (!v.guarded) {
    common::delete_files(common::Text(kMarkName));
    return;
  }
  v.guarded = false;
  common::end_rewrite_guard();
}

void forget_unused_mark() {
  ProgramValues& v = values();
  if (v.rewrite == Rewrite::kMarked) {
    common::delete_quietly(v.mark_full_name);
    v.rewrite = Rewrite::kNotBegun;
  }
}

}  // namespace txtswap
