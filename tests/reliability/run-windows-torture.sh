#!/usr/bin/env bash
# Runs the Windows torture host of the windows preset's build tree under Wine.
#   run-windows-torture.sh WINDOWS_BUILD_DIR RUNNER [ARGS...]
# Exits 77 (skipped) when there is no Windows build tree at all; a tree without the
# module or the torture host is a failure.
set -uo pipefail

dir=$1
runner=$2
shift 2
if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  echo "SKIP: no Windows build in $dir (configure and build the windows preset first)"
  exit 77
fi
exe="$dir/tests/reliability/orvikvocal_torture_win.exe"
dll="$dir/orvikvocal/host/OrvikVocal.dll"
for f in "$exe" "$dll"; do
  if [[ ! -f "$f" ]]; then
    echo "FAIL: $f is missing from the Windows build" >&2
    exit 1
  fi
done
exec "$runner" "$exe" "$@" "$dll"
