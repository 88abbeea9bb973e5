#!/usr/bin/env bash
# A short demonstration of the utilities: makes a scratch directory with
# small sample files, runs each program on them, and shows every command
# with its output. One section per program.
# Usage: tests/demo.sh BIN_DIR
set -euo pipefail

bin=$(cd "${1:?usage: demo.sh BIN_DIR}" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/demo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# A section heading.
section() {
  printf '\n==== %s ====\n' "$1"
}

# Shows a command as typed at the prompt, then runs the program from BIN_DIR.
show() {
  local program=$1
  shift
  printf '\n$ %s' "$program"
  local arg
  for arg in "$@"; do
    if [[ $arg == *[[:space:]]* ]]; then
      printf " '%s'" "$arg"
    else
      printf ' %s' "$arg"
    fi
  done
  printf '\n'
  "$bin/$program" "$@"
}

demo_rowpick() {
  section "ROWPICK: five numbered lines around a requested line"
  printf 'FILES=30\r\nBUFFERS=20\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nDOS=HIGH\r\nLASTDRIVE=Z\r\n' \
    >CONFIG.SYS
  show rowpick CONFIG.SYS 2
  show rowpick config.sys 5
  show rowpick 'CONFIG.SYS   1'
  show rowpick CONFIG.SYS 9
  show rowpick NOFILE.TXT 2
  show rowpick /?
}

demo_rowpick
# Sections for the other programs follow here, each as a function run in
# the same scratch directory.

# Shows a file's lines without their carriage returns.
contents() {
  printf -- '--- %s ---\n' "$1"
  tr -d '\r' <"$1"
  printf -- '---\n'
}

demo_txtswap() {
  section "TXTSWAP: a text file rewritten in place"
  printf 'NET USE F: \\\\myserver\\apps\r\n\r\nREM old server: \\\\MyServer\\\r\n\r\nNET USE G: \\\\MYSERVER\\data\r\n' \
    >login.bat
  contents login.bat
  show txtswap login.bat '\\myserver\' '\\newserver\'
  contents login.bat
  show txtswap login.bat /REMBLANK
  contents login.bat
  show txtswap nofile.bat old new
  show txtswap login.bat old
  printf '\n$ ls   (the copy stays behind after a failure)\n'
  ls
  rm -f '~txtswap.tmp'
  printf '\n$ txtswap   (the help screen; one key from standard input)\n'
  printf 'k' | "$bin/txtswap" | cat
}

demo_txtswap
