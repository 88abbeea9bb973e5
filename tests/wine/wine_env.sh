# Sourced by the scripts that run the Windows build under Wine:
#   . tests/wine/wine_env.sh WINDOWS_BUILD
# Sets up Wine's environment for a private prefix under WINDOWS_BUILD (made
# once, with a 64-bit Windows, no debug output, no dialogs), and keeps one
# wineserver up until the sourcing shell ends.
wine_build=$(realpath "$1")
export WINEPREFIX="$wine_build/wine-prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No dialogs offering to install the .NET and HTML run-times.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# A frozen clock (libfaketime) leaves the times of files as they are.
export NO_FAKE_STAT=1

if [[ ! -f "$WINEPREFIX/.made" ]]; then
  echo "making the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  timeout 300 wineboot -i </dev/null
  timeout 120 wineserver -w
  # C:\tmp is /tmp: scratch folders under /tmp then have the same DOS path
  # on Windows (C: is the prefix's drive) as on Linux (C: is the root).
  ln -sfn /tmp "$WINEPREFIX/drive_c/tmp"
  # Wine brings a prefix up to date when the time stamp of its set-up files
  # differs from the one it noted, which a program under a frozen clock
  # (libfaketime fakes the times of files too) would see every time.
  echo disable >"$WINEPREFIX/.update-timestamp"
  touch "$WINEPREFIX/.made"
fi

# One server for every Wine process of the run; it goes when the shell
# ends, however it ends.
# (A server already up for the prefix is used as it is.)
timeout 60 wineserver -p 2>/dev/null || true

# libfaketime keeps a semaphore and shared memory in /dev/shm for each
# process it is loaded into, unless FAKETIME_SHARED names a pair, and removes
# them only when the process ends normally. Wine's processes end by exec and
# by being killed, which leaves them behind, and a later process with the
# same id then fails. So one pair, that of a faketime kept for the run,
# serves the processes the tests give a frozen clock (WINE_FAKETIME_SHARED,
# see frozen_clock in tests/e2e_support.cc), and the pairs of processes gone
# are removed. (Set as FAKETIME_SHARED for all, it would make the faketime
# command warn that it runs inside itself.)
for f in /dev/shm/faketime_shm_* /dev/shm/sem.faketime_sem_*; do
  [[ -e $f && ! -d /proc/${f##*_} ]] && rm -f "$f"
done
faketime -f +0 sleep 100000 </dev/null >/dev/null 2>&1 &
clock_keeper=$!
for _ in $(seq 50); do
  clock_sleeper=$(pgrep -P "$clock_keeper" || true)
  [[ -n $clock_sleeper ]] && break
  sleep 0.1
done
WINE_FAKETIME_SHARED=$(tr '\0' '\n' <"/proc/$clock_sleeper/environ" |
                       sed -n 's/^FAKETIME_SHARED=//p')
export WINE_FAKETIME_SHARED
trap 'kill "$clock_sleeper" 2>/dev/null; timeout 60 wineserver -k 2>/dev/null || true' EXIT
# The first program started brings up Wine's own background services,
# which live on with that program's standard handles: they are started
# here, on the null device, so that no test's pipe stays open behind them.
timeout 120 wine cmd.exe /c exit </dev/null >/dev/null 2>&1
