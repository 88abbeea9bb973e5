#!/usr/bin/env bash
# `make check-windows`: the Windows build tested under Wine. A private Wine
# prefix is made once under build-windows/; one wineserver is kept up for
# the whole run and stopped at the end. Then, each step bounded in time:
# the unit tests built for Windows, the end-to-end suite against the .exe
# files (less the tests listed in tests/wine/excluded.txt, each with its
# reason), and the Wine tests: the Linux and Windows builds compared run by
# run and in batch files run by cmd.exe, the console in a tmux pane,
# daydir.cmd from cmd.exe, and the installer beside the zip (in a Wine
# prefix of its own).
#
#   check_windows.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
# The run, and every Wine process it starts, without address randomization.
. "$(dirname "$0")/fixed_addresses.sh"
cd "$(dirname "$0")/../.."
linux_build=$(realpath "${1:-build}")
windows_build=$(realpath "${2:-build-windows}")
started=$(date +%s)

step() { printf '== %s (%ss)\n' "$1" "$(($(date +%s) - started))"; }

step "Wine"
. tests/wine/wine_env.sh "$windows_build"

failed=0
# Runs a step's command within its time; a failure is counted, the other
# steps still run.
run_step() {
  local name=$1 seconds=$2
  shift 2
  step "$name"
  if ! timeout --kill-after=10 "$seconds" "$@"; then
    echo "FAILED: $name"
    failed=1
  fi
}

# Runs a Linux test binary like run_step; a test that skips fails the
# step too, since the tests that cannot run on Windows are left out by the
# list instead.
run_tests() {
  local name=$1 seconds=$2 log
  shift 2
  step "$name"
  log=$(mktemp)
  local rc=0
  timeout --kill-after=10 "$seconds" "$@" >"$log" 2>&1 || rc=$?
  cat "$log"
  if [[ $rc != 0 ]]; then
    echo "FAILED: $name (status $rc)"
    failed=1
  elif grep -q '^\[  SKIPPED \]' "$log"; then
    echo "FAILED: $name: tests skipped; leave them out in tests/wine/excluded.txt"
    failed=1
  elif ! grep -q '^\[  PASSED  \] [0-9]* tests\?\.' "$log"; then
    # A test binary that ended without its summary lost the tests after
    # the one it was in, whatever its status says.
    echo "FAILED: $name: ended without the summary of its tests"
    failed=1
  fi
  rm -f "$log"
}

# Left out of the Windows unit tests: a write-protected disk, which Wine
# cannot give a Windows program (a read-only mount refuses a change as
# access denied, and a deletion there is reported done while the file
# stays); the host's answer to a write-protected disk is covered by the
# tests of its fault table.
unit_excluded='Windows/HostMediumContract.AWriteProtectedDiskIsReadButNeverChanged/*'
for unit in "$windows_build"/bin/*unit_tests*.exe; do
  [[ -e "$unit" ]] || continue
  scratch=$(mktemp -d)
  run_tests "$(basename "$unit") under Wine" 600 \
    bash -c 'cd "$1" && wine "$2" --gtest_brief=1 "--gtest_filter=-$3"' \
    _ "$scratch" "$unit" "$unit_excluded"
  rm -rf "$scratch"
done

# The scripts the Linux tests run in place of the Linux programs: each runs
# its .exe under Wine with the arguments joined by blanks as the command
# tail, passed as hex so that Wine keeps every byte, in the run's prefix.
mkdir -p "$windows_build/bin/run"
for exe in "$windows_build"/bin/*.exe; do
  name=$(basename "$exe" .exe)
  cat >"$windows_build/bin/run/$name" <<SCRIPT
#!/bin/sh
IFS=' '
# The run's prefix also where a test starts it from a bare environment.
export WINEPREFIX="$WINEPREFIX" WINEARCH=$WINEARCH WINEDEBUG=$WINEDEBUG
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES" NO_FAKE_STAT=1
TAIL_LAUNCH_HEX=\$(printf '%s' "\$*" | od -An -v -tx1 | tr -d ' \\n')
export TAIL_LAUNCH_HEX
exec wine "$windows_build/bin/tail_launch.exe" "$exe" "\$@"
SCRIPT
  chmod +x "$windows_build/bin/run/$name"
done

# The excluded tests as a negative gtest filter.
filter=$(grep -v '^\s*\(#\|$\)' tests/wine/excluded.txt | awk '{print $1}' |
         paste -sd: -)
export E2E_WINE="$windows_build/bin"
run_tests "end-to-end tests against the .exe files" 1200 \
  "$linux_build/bin/e2e_tests" --gtest_brief=1 "--gtest_filter=-$filter"
run_tests "Linux and Windows builds compared; batch files; console; daydir.cmd; the installer" 1200 \
  "$linux_build/bin/wine_tests" --gtest_brief=1

step "done"
exit "$failed"
