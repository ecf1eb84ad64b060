#!/usr/bin/env bash
# Renders the long programme through the Linux module and, under Wine, through the Windows module,
# and requires the same bits second by second.
#   compare-renders.sh LINUX_RENDERER LINUX_MODULE WINDOWS_BUILD_DIR RUNNER SECONDS
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"
renderer=$1 module=$2 windows=$3 runner=$4 seconds=$5

exe="$windows/tests/orvikvocal_host/orvikvocal_render_digest.exe"
dll="$windows/orvikvocal/vst2/OrvikVocal.dll"
if [[ ! -f "$windows/CMakeCache.txt" ]]; then
  skip "no Windows build in $windows"
fi
for f in "$exe" "$dll"; do
  [[ -f "$f" ]] || { echo "FAIL: $f is missing from the Windows build" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvik-renders.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
touch "$tmp/windows.txt"
"$renderer" "$module" "$tmp/linux.txt" "$seconds" || { echo "FAIL: Linux render" >&2; exit 1; }
"$runner" "$exe" "$dll" "$tmp/windows.txt" "$seconds" || { echo "FAIL: Windows render under Wine" >&2; exit 1; }

lines=$(wc -l <"$tmp/linux.txt")
if ! cmp -s "$tmp/linux.txt" "$tmp/windows.txt"; then
  echo "FAIL: the Windows module's output differs from the Linux module's; first differing second (rate second digest):" >&2
  diff "$tmp/linux.txt" "$tmp/windows.txt" | head -4 >&2
  exit 1
fi
echo "identical: $lines seconds of audio"
