#!/usr/bin/env bash
# Runs a Windows torture host of the windows preset's build tree under Wine.
#   run-windows-torture.sh WINDOWS_BUILD_DIR RUNNER HOST PLUGIN
# HOST and PLUGIN are paths inside the build tree (the test program and the module or bundle it
# loads). Exits 77 (skipped; with CI=true a failure) when there is no Windows build tree, or when
# the tree has neither of the two (the plug-in is not part of that build); one without the other
# is a failure.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"

if (($# != 4)); then
  echo "usage: $0 WINDOWS_BUILD_DIR RUNNER HOST PLUGIN" >&2
  exit 2
fi
dir=$1
runner=$2
exe="$dir/$3"
plugin="$dir/$4"
if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  skip "no Windows build in $dir (configure and build the windows preset first)"
fi
if [[ ! -e "$exe" && ! -e "$plugin" ]]; then
  skip "the Windows build in $dir has neither $3 nor $4"
fi
for f in "$exe" "$plugin"; do
  if [[ ! -e "$f" ]]; then
    echo "FAIL: $f is missing from the Windows build" >&2
    exit 1
  fi
done
exec "$runner" "$exe" "$plugin"
