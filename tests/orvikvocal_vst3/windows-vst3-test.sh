#!/usr/bin/env bash
# Checks of the Windows OrvikVocal.vst3, run by the native build's CTest.
#   windows-vst3-test.sh WINDOWS_BUILD_DIR bundle                 the bundle's layout, exports and imports
#   windows-vst3-test.sh WINDOWS_BUILD_DIR host RUNNER [OUT_DIR]  the Windows test program under Wine,
#                                                                 against the bundle and OrvikVocal.dll;
#                                                                 the editor's picture goes to OUT_DIR
# Exits 77 (skipped; with CI=true a failure) when there is no Windows build tree at all; a tree
# without the bundle, the VST 2.4 module or the test program is a failure.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../skip.sh"

dir=$1
mode=$2
if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  skip "no Windows build in $dir (configure and build the windows preset first)"
fi
bundle="$dir/orvikvocal/vst3/OrvikVocal.vst3"
binary="$bundle/Contents/x86_64-win/OrvikVocal.vst3"
dll="$dir/orvikvocal/vst2/OrvikVocal.dll"
exe="$dir/tests/orvikvocal_vst3/orvikvocal_vst3_tests_win.exe"

require() {
  for f in "$@"; do
    if [[ ! -f "$f" ]]; then
      echo "FAIL: $f is missing from the Windows build" >&2
      exit 1
    fi
  done
}

case "$mode" in
  bundle)
    require "$binary"
    extra=$(find "$bundle/Contents" -mindepth 1 -maxdepth 1 ! -name x86_64-win)
    [[ -z "$extra" ]] || { echo "FAIL: the Windows bundle holds more than Contents/x86_64-win: $extra" >&2; exit 1; }
    exec "$here/../orvikvocal_host/check-module-exports.sh" vst3-dll "$binary"
    ;;
  host)
    runner=$3
    require "$binary" "$dll" "$exe"
    args=("$exe" "$bundle" "$dll")
    if (($# > 3)); then args+=("$4"); fi
    exec "$runner" "${args[@]}"
    ;;
  *)
    echo "unknown mode '$mode'" >&2
    exit 2
    ;;
esac
