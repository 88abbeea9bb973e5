#!/usr/bin/env bash
# An SMB share for tests: a folder served by smbd in a network namespace of
# its own (127.0.0.1 inside it, nothing outside), mounted with smbnetfs at
# one or more mount points. Each mount is its own smbnetfs with its own
# settings and connection, so two mounts stand for two client machines and
# the served folder itself for the server's own view of the files.
#
# Usage (as root; otherwise it says "need root" and exits 77):
#
#   tests/support/smb_share.sh run SERVER_DIR MOUNT... -- COMMAND [ARG...]
#       Serves SERVER_DIR, mounts it at each MOUNT, runs COMMAND with
#       SMB_SHARE_1, SMB_SHARE_2, ... set to the share as each mount shows
#       it (MOUNT/127.0.0.1/share) and SMB_SERVER_DIR to SERVER_DIR, then
#       takes everything down; the status is COMMAND's.
#
#   tests/support/smb_share.sh serve SERVER_DIR MOUNT...
#       The same without a command: prints one line per mount, the share
#       as that mount shows it, then a line "ready", and keeps all of it up
#       until its standard input ends (or it gets SIGTERM, SIGINT or
#       SIGHUP); then it takes everything down and exits 0. A program
#       drives it through a pipe: read up to "ready", run, close the pipe,
#       wait (tests/smb_share.h does this for the end-to-end tests).
#
# SERVER_DIR and the mount points are made when missing. Files on the
# share are written as root (the client logs in as root). Every path out,
# a failure part of the way included, unmounts the mounts, stops the
# daemons and removes the namespace and smbd's own state; the namespace's
# processes also die with this script (the holder gets SIGKILL when it
# goes, and every process in its process namespace with it).
# Setting SMB_SHARE_LOG to a folder keeps smbd's and smbnetfs's logs there;
# SMB_SHARE_MOUNT_OPTIONS adds FUSE options to every mount (such as
# attr_timeout=0,entry_timeout=0,negative_timeout=0 for a client that keeps
# nothing of what it has seen of the share).
set -euo pipefail

die() {
  echo "smb_share.sh: $*" >&2
  exit 1
}

usage() {
  echo "usage: smb_share.sh run SERVER_DIR MOUNT... -- COMMAND [ARG...]" >&2
  echo "       smb_share.sh serve SERVER_DIR MOUNT..." >&2
  exit 2
}

(($# >= 3)) || usage
mode=$1
server_dir=$2
shift 2
mounts=()
command=()
case $mode in
  run)
    while (($#)) && [[ $1 != -- ]]; do
      mounts+=("$1")
      shift
    done
    (($# >= 2)) || usage
    shift
    command=("$@")
    ;;
  serve) mounts=("$@") ;;
  *) usage ;;
esac
((${#mounts[@]})) || usage

if ((EUID != 0)); then
  echo "need root: an SMB share (smbd in a network namespace, smbnetfs mounts)" >&2
  exit 77
fi
for tool in smbd smbpasswd smbnetfs unshare nsenter setpriv; do
  command -v "$tool" >/dev/null || die "$tool is missing (deps/packages.txt, make check)"
done

mkdir -p "$server_dir"
server_dir=$(realpath "$server_dir")
for i in "${!mounts[@]}"; do
  mkdir -p "${mounts[$i]}"
  mounts[i]=$(realpath "${mounts[$i]}")
done

state=$(mktemp -d "${TMPDIR:-/tmp}/smb-share.XXXXXX")
holder=""
watcher=""
ns_pid=""
smbd_pid=""
client_pids=()
mounted=()
waiting=""
# This script's input, for what runs in the background.
exec 3<&0

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for ((t = 0; t < tenths; t++)); do
    "$@" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Stops a process and waits for it, for at most five seconds, then kills it.
stop_process() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || return 0
  for ((t = 0; t < 50; t++)); do
    kill -0 "$pid" 2>/dev/null || {
      wait "$pid" 2>/dev/null || true
      return 0
    }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

keep_logs() {
  [[ -n ${SMB_SHARE_LOG:-} ]] || return 0
  mkdir -p "$SMB_SHARE_LOG"
  cp -r "$state/log" "$SMB_SHARE_LOG/" 2>/dev/null || true
}

teardown() {
  local status=$?
  trap - EXIT INT TERM HUP
  set +e
  [[ -n $waiting ]] && stop_process "$waiting"
  for m in "${mounted[@]}"; do
    # A lazy unmount cannot wait on a busy mount, nor on a daemon that hangs.
    umount -l "$m" 2>/dev/null || fusermount -u -z "$m" 2>/dev/null
  done
  for pid in "${client_pids[@]}"; do
    stop_process "$pid"
  done
  [[ -n $smbd_pid ]] && stop_process "$smbd_pid"
  # The namespace goes with its first process, and the rest with it.
  [[ -n $holder ]] && {
    kill -KILL "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
  }
  keep_logs
  rm -rf "$state"
  kill "$watcher" 2>/dev/null
  exit "$status"
}
trap teardown EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mkdir -p "$state"/{lock,state,cache,run,private,ncalrpc,bind-dns,log}

# Should this script be killed outright (no teardown), a watcher in a
# session of its own unmounts what smbnetfs left mounted and removes the
# state once the script is gone; the namespace and its daemons die with the
# script by themselves. After a teardown it finds nothing left to do.
state_dir=$state setsid bash -c '
  while kill -0 "$1" 2>/dev/null; do sleep 1; done
  shift
  for m in "$@"; do
    findmnt -n -t fuse.smbnetfs --mountpoint "$m" >/dev/null && umount -l "$m"
  done
  rm -rf "$state_dir"
' watcher "$$" "${mounts[@]}" </dev/null >/dev/null 2>&1 &
watcher=$!

cat >"$state/smb.conf" <<EOF
[global]
  server role = standalone server
  workgroup = WORKGROUP
  netbios name = SHARESERVER
  interfaces = 127.0.0.1/8
  bind interfaces only = yes
  smb ports = 445
  disable netbios = yes
  server min protocol = SMB2
  passdb backend = tdbsam:$state/private/passdb.tdb
  lock directory = $state/lock
  state directory = $state/state
  cache directory = $state/cache
  pid directory = $state/run
  private dir = $state/private
  ncalrpc dir = $state/ncalrpc
  binddns dir = $state/bind-dns
  log file = $state/log/smbd.log
  log level = 1
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  unix extensions = no
[share]
  path = $server_dir
  read only = no
  browseable = yes
EOF
password=share-password
printf '%s\n%s\n' "$password" "$password" |
  smbpasswd -c "$state/smb.conf" -s -a root >"$state/log/smbpasswd.log" 2>&1 ||
  die "smbpasswd failed: $(cat "$state/log/smbpasswd.log")"

# The namespace: a process that only waits, first of its own process
# namespace, killed when this script goes (pdeathsig); the network inside
# has only the loopback, brought up.
setpriv --pdeathsig KILL unshare --net --pid --fork --kill-child sleep infinity \
  </dev/null >/dev/null 2>&1 &
holder=$!
has_child() { [[ -n $(cat "/proc/$holder/task/$holder/children") ]]; }
wait_for 50 has_child || die "no network namespace"
ns_pid=$(cat "/proc/$holder/task/$holder/children")
ns_pid=${ns_pid%% *}
in_ns() { nsenter --target "$ns_pid" --net --pid -- "$@"; }
in_ns ip link set lo up 2>/dev/null || in_ns ifconfig lo up 2>/dev/null ||
  nsenter --target "$ns_pid" --net -- python3 -c '
import fcntl, socket, struct
s = socket.socket()
ifr = struct.pack("16sH", b"lo", 0)
flags = struct.unpack("16sH", fcntl.ioctl(s, 0x8913, ifr))[1]
fcntl.ioctl(s, 0x8914, struct.pack("16sH", b"lo", flags | 1))
' || die "cannot bring up the loopback in the namespace"

in_ns smbd --foreground --no-process-group --configfile="$state/smb.conf" \
  </dev/null >"$state/log/smbd.out" 2>&1 &
smbd_pid=$!
listening() { in_ns bash -c 'exec 3<>/dev/tcp/127.0.0.1/445'; }
wait_for 300 listening || die "smbd did not start: $(tail -n 20 "$state/log/smbd.out" "$state/log/smbd.log" 2>/dev/null)"

shares=()
for i in "${!mounts[@]}"; do
  m=${mounts[$i]}
  home="$state/client-$((i + 1))"
  mkdir -p "$home/.smb"
  cat >"$home/.smb/smbnetfs.conf" <<EOF
auth "root" "$password"
smb_query_browsers "false"
use_libsecret "false"
stat_workaround_depth 0
EOF
  # smbnetfs takes a password only from a file no one else may read.
  chmod 600 "$home/.smb/smbnetfs.conf"
  cat >"$home/.smb/smb.conf" <<EOF
[global]
  client min protocol = SMB2
EOF
  HOME=$home in_ns smbnetfs "$m" -f \
    -o "config=$home/.smb/smbnetfs.conf,auto_unmount${SMB_SHARE_MOUNT_OPTIONS:+,$SMB_SHARE_MOUNT_OPTIONS}" \
    </dev/null >"$state/log/smbnetfs-$((i + 1)).log" 2>&1 &
  client_pids+=($!)
  mounted+=("$m")
  share="$m/127.0.0.1/share"
  wait_for 300 test -d "$share" ||
    die "smbnetfs did not mount the share at $m: $(tail -n 20 "$state/log/smbnetfs-$((i + 1)).log")"
  shares+=("$share")
done

if [[ $mode == serve ]]; then
  printf '%s\n' "${shares[@]}"
  echo ready
  # Until the driving program closes the pipe (or is gone); waited for in
  # the background, so that a signal is taken at once.
  cat <&3 >/dev/null &
  waiting=$!
  wait "$waiting" || true
  exit 0
fi

export SMB_SERVER_DIR=$server_dir
for i in "${!shares[@]}"; do
  export "SMB_SHARE_$((i + 1))=${shares[$i]}"
done
# In the background with this script's input, so that a signal is taken
# at once (the command then gets SIGTERM).
"${command[@]}" <&3 3<&- &
waiting=$!
set +e
wait "$waiting"
status=$?
set -e
waiting=""
exit "$status"
