#!/usr/bin/env bash
# The Windows zip unpacked, as CI checks it: what it holds, and its programs
# found on PATH by Wine's cmd.exe (daydir.cmd changing the prompt's
# directory).
#
#   check_zip.sh ZIP SCRATCH
set -euo pipefail
. "$(dirname "$0")/fixed_addresses.sh"
cd "$(dirname "$0")/../.."
zip=$(realpath "$1")
scratch=$(realpath "$2")
printf 'one\r\ntwo\r\nthree\r\n' >"$scratch/sample.bat"
python3 -m zipfile -e "$zip" "$scratch/zip"
top="$scratch/zip/$(basename "$zip" .zip)"
for f in txtswap.exe rowpick.exe daydir.exe daydir.cmd \
         manual/txtswap.txt manual/daydir.txt manual/rowpick.txt; do
  test -f "$top/$f"
done
. tests/wine/wine_env.sh build-windows
path="Z:${top//\//\\}"
cd "$scratch"
wine cmd.exe /c "set PATH=$path;%PATH%& rowpick sample.bat 2" >rowpick.out
grep -q " 2 two" rowpick.out
wine cmd.exe /c "set PATH=$path;%PATH%& daydir.cmd ddmonyy c& cd" >cd.out
test -d "$scratch/$(date +%d%b%y | tr a-z A-Z)"
grep -qi "$(date +%d%b%y)" cd.out
