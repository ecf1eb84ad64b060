#!/usr/bin/env bash
# Renders the long programme through the Linux module and bundle and, under Wine, through the
# Windows module and bundle, and requires the same bits second by second from all four.
#   compare-renders.sh LINUX_RENDERER LINUX_MODULE LINUX_BUNDLE WINDOWS_BUILD_DIR RUNNER SECONDS
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"
renderer=$1 module=$2 bundle=$3 windows=$4 runner=$5 seconds=$6

exe="$windows/tests/orvikvocal_host/orvikvocal_render_digest.exe"
dll="$windows/orvikvocal/vst2/OrvikVocal.dll"
windowsBundle="$windows/orvikvocal/vst3/OrvikVocal.vst3"
if [[ ! -f "$windows/CMakeCache.txt" ]]; then
  skip "no Windows build in $windows"
fi
for f in "$exe" "$dll" "$windowsBundle/Contents/x86_64-win/OrvikVocal.vst3"; do
  [[ -f "$f" ]] || { echo "FAIL: $f is missing from the Windows build" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvik-renders.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
touch "$tmp/windows-vst2.txt" "$tmp/windows-vst3.txt"
"$renderer" "$seconds" "$module" "$tmp/linux-vst2.txt" "$bundle" "$tmp/linux-vst3.txt" ||
  { echo "FAIL: Linux renders" >&2; exit 1; }
"$runner" "$exe" "$seconds" "$dll" "$tmp/windows-vst2.txt" "$windowsBundle" "$tmp/windows-vst3.txt" ||
  { echo "FAIL: Windows renders under Wine" >&2; exit 1; }

lines=$(wc -l <"$tmp/linux-vst2.txt")
failed=0
for other in linux-vst3 windows-vst2 windows-vst3; do
  if ! cmp -s "$tmp/linux-vst2.txt" "$tmp/$other.txt"; then
    echo "FAIL: $other's output differs from the Linux VST 2.4 module's; first differing second (rate second digest):" >&2
    diff "$tmp/linux-vst2.txt" "$tmp/$other.txt" | head -4 >&2
    failed=1
  fi
done
((failed)) && exit 1
echo "identical: $lines seconds of audio from the Linux and Windows modules and bundles"
