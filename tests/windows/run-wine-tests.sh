#!/usr/bin/env bash
# Runs the Windows Tolvanex test host under Wine against the Windows build's bundle.
#   run-wine-tests.sh WINDOWS_BUILD_DIR RUNNER [LINUX_REFERENCE]
# RUNNER is tests/wine/run-under-wine.sh. Exits 77 (skipped; with CI=true a failure) when there is
# no Windows build tree at all; a tree without the bundle or the test host is a failure.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"

if (($# < 2 || $# > 3)); then
  echo "usage: $0 WINDOWS_BUILD_DIR RUNNER [LINUX_REFERENCE]" >&2
  exit 2
fi
dir=$1
runner=$2
reference=${3:-}

if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  skip "no Windows build in $dir (configure and build the windows preset first)"
fi
exe="$dir/tests/windows/tolvanex_wine_tests.exe"
bundle="$dir/tolvanex/Tolvanex_artefacts/Release/VST3/Tolvanex.vst3"
for f in "$exe" "$bundle"; do
  if [[ ! -e "$f" ]]; then
    echo "FAIL: $f is missing from the Windows build" >&2
    exit 1
  fi
done
if [[ -n "$reference" && ! -f "$reference" ]]; then
  echo "FAIL: the Linux render $reference is missing" >&2
  exit 1
fi

exec "$runner" "$exe" "$bundle" ${reference:+"$reference"}
