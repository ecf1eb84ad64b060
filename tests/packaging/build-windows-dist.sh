#!/usr/bin/env bash
# Builds the dist target (installer and zip) of the windows preset's build tree.
#   build-windows-dist.sh WINDOWS_BUILD_DIR
# Exits 77 (skipped) when there is no Windows build tree.
set -uo pipefail
dir=${1:?usage: $0 WINDOWS_BUILD_DIR}
if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  echo "SKIP: no Windows build in $dir (configure and build the windows preset first)"
  exit 77
fi
exec cmake --build "$dir" --target dist
