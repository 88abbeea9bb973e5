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

# Shows a command as it is typed at the prompt, then runs the program from
# BIN_DIR.
show() {
  local program=$1
  shift
  printf '\n$ %s' "$program"
  local arg
  for arg in "$@"; do
    # Quoted as it must be typed: blanks, wildcards and backslashes.
    if [[ $arg == *[[:space:]?*\\]* ]]; then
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
  rm -f '~TXTSWAP.TMP'
  printf '\n$ txtswap   (the help screen; one key from standard input)\n'
  printf 'k' | "$bin/txtswap" | cat
}

demo_txtswap

# DAYDIR runs in a directory of its own, under a fixed date when faketime
# is installed so that the names below do not depend on today.
demo_daydir() (
  section "DAYDIR: a directory named after today's date"
  # The shell functions beside this script; the scratch directory became
  # current after the script started, so a relative path is taken from the
  # directory it was started in.
  local functions
  case $0 in
    /*) functions=$(dirname "$0")/../shell/daydir.bash ;;
    *) functions=$OLDPWD/$(dirname "$0")/../shell/daydir.bash ;;
  esac
  mkdir daydir && cd daydir
  local clock=()
  if command -v faketime >/dev/null 2>&1; then
    clock=(faketime -f '1999-03-22 14:05:09')
    printf '\n(the clock is set to 22 March 1999, 14:05:09)\n'
  fi
  dated() {
    printf '\n$ daydir'
    printf ' %s' "$@"
    printf '\n'
    "${clock[@]}" "$bin/daydir" "$@"
  }
  dated
  dated DDMONYY L
  dated DDMONYY L
  dated ddmonyy /f /l
  dated MDYY
  printf '\n$ ls\n'
  ls
  contents DAYDIR.LOG
  dated DDMONYY /R
  dated DDMONYY /R
  if [ -r "$functions" ]; then
    printf '\n$ daydir YYMMDD c   (the bash function: the shell follows)\n'
    # shellcheck source=/dev/null
    . "$functions"
    # The function runs the program it is given; this one keeps the clock.
    local program=$bin/daydir
    if ((${#clock[@]})); then
      program=$PWD/../daydir-clocked
      printf '#!/bin/sh\nexec faketime -f "%s" "%s" "$@"\n' \
        "${clock[2]}" "$bin/daydir" >"$program"
      chmod +x "$program"
    fi
    DAYDIR_PROGRAM=$program daydir YYMMDD c
    printf '$ pwd\n%s\n' "$(basename "$PWD")"
    cd ..
  fi
  printf "\n\$ daydir '?'   (the help screen; one key from standard input)\n"
  printf 'k' | "${clock[@]}" "$bin/daydir" '?' | cat
)

demo_daydir
