#!/usr/bin/env bash
# Checks of the Windows OrvikVocal.clap, run by the native build's CTest.
#   windows-clap-test.sh WINDOWS_BUILD_DIR host RUNNER   the Windows CLAP test host under Wine
#   windows-clap-test.sh WINDOWS_BUILD_DIR exports       exports and imports of OrvikVocal.clap
# Exits 77 (skipped; with CI=true a failure) when there is no Windows build tree at all; a tree
# without the modules or the test host is a failure.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"

dir=$1
mode=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  skip "no Windows build in $dir (configure and build the windows preset first)"
fi
clap="$dir/orvikvocal/clap/OrvikVocal.clap"
vst2="$dir/orvikvocal/vst2/OrvikVocal.dll"
exe="$dir/tests/clap/orvikvocal_clap_tests_win.exe"

case "$mode" in
  exports)
    exec "$here/check-clap-module.sh" dll "$clap"
    ;;
  host)
    runner=$3
    for f in "$exe" "$clap" "$vst2"; do
      if [[ ! -f "$f" ]]; then
        echo "FAIL: $f is missing from the Windows build" >&2
        exit 1
      fi
    done
    exec "$runner" "$exe" "$clap" "$vst2"
    ;;
  *)
    echo "unknown mode '$mode'" >&2
    exit 2
    ;;
esac
