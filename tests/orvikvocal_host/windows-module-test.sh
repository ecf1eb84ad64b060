#!/usr/bin/env bash
# Checks of the Windows module, run by the native build's CTest.
#   windows-module-test.sh WINDOWS_BUILD_DIR host RUNNER   run the Windows test host under Wine
#   windows-module-test.sh WINDOWS_BUILD_DIR exports       exports and imports of OrvikVocal.dll
# Exits 77 (skipped; with CI=true a failure) when there is no Windows build
# tree at all; a tree without the module or the test host is a failure.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"

dir=$1
mode=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  skip "no Windows build in $dir (configure and build the windows preset first)"
fi
dll="$dir/orvikvocal/vst2/OrvikVocal.dll"
exe="$dir/tests/orvikvocal_host/orvikvocal_host_test_win.exe"

case "$mode" in
  exports)
    exec "$here/check-module-exports.sh" dll "$dll"
    ;;
  host)
    runner=$3
    for f in "$exe" "$dll"; do
      if [[ ! -f "$f" ]]; then
        echo "FAIL: $f is missing from the Windows build" >&2
        exit 1
      fi
    done
    exec "$runner" "$exe" "$dll"
    ;;
  *)
    echo "unknown mode '$mode'" >&2
    exit 2
    ;;
esac
