#!/usr/bin/env bash
# Runs each fuzz target for a bounded time from its seed corpus (copied, so
# the repository's corpus stays small). A crash input is left in
# build-fuzz/findings/<target>/; copy it to fuzz/crashes/<target>/ once fixed
# so that the test run replays it.
#
# A target's memory grows to some 450 MB during a run and then stays there:
# that is AddressSanitizer holding freed blocks back to catch their later
# use (256 MB by default), not a leak. With ASAN_OPTIONS=quarantine_size_mb=0
# the same run stays at about 40 MB, and the replays are clean under
# Valgrind (make check-valgrind).
set -euo pipefail
bin=$(cd "$1" && pwd)
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for exe in "$bin"/*_fuzz; do
  name=$(basename "$exe" _fuzz)
  work="$root/build-fuzz/findings/$name"
  mkdir -p "$work/corpus"
  cp -n "$root/fuzz/corpus/$name"/* "$work/corpus/" 2>/dev/null || true
  echo "== $name ($seconds s)"
  if ! (cd "$work" && "$exe" -max_total_time="$seconds" -max_len=4096 \
          -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 corpus \
          >"$work/log" 2>&1); then
    echo "   FAILED: see $work/log and the crash-* file in $work"
    status=1
  else
    echo "   ok ($(tail -n 1 "$work/log" | cut -c1-70))"
  fi
done
exit $status
