#!/usr/bin/env bash
# Makes sure the Debian packages that the given make targets need (from
# deps/packages.txt) are installed. Nothing is touched when they all are.
# As root the missing ones are installed with apt-get (one update first, no
# prompts); otherwise one line names them and the command, and the status
# is 1. Usage: deps/ensure.sh TARGET...
set -euo pipefail

if (($# == 0)); then
  echo "usage: deps/ensure.sh TARGET..." >&2
  exit 2
fi
list="$(dirname "$0")/packages.txt"

# The packages of the named targets, each once, in the order of the list.
mapfile -t wanted < <(awk -v targets="$*" '
  BEGIN { n = split(targets, t, " "); for (i = 1; i <= n; i++) want[t[i]] = 1 }
  /^[[:space:]]*(#|$)/ { next }
  { for (i = 2; i <= NF; i++) if ($i in want) { print $1; next } }
' "$list")
((${#wanted[@]})) || exit 0

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "deps/ensure.sh: not a Debian system; make sure these (Debian names) are installed: ${wanted[*]}" >&2
  exit 0
fi

# Installed means dpkg's status "ii"; a package unknown to dpkg is missing.
declare -A installed=()
while read -r name status; do
  [[ $status == ii* ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for p in "${wanted[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

if ((EUID != 0)); then
  echo "missing packages for make $*: ${missing[*]}; install them with: sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "installing for make $*: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# apt-get's own lines are shown only when it fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { apt-get update -qq -o DPkg::Lock::Timeout=300 &&
  apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends \
    "${missing[@]}"; } </dev/null >"$log" 2>&1; then
  cat "$log" >&2
  echo "deps/ensure.sh: installing ${missing[*]} failed" >&2
  exit 1
fi
