#!/usr/bin/env bash
# Builds the dist target (installer and zip) of the windows preset's build tree.
#   build-windows-dist.sh WINDOWS_BUILD_DIR
# Reports itself skipped (tests/skip.sh; with CI=true a failure) when there is no Windows build tree.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"
dir=${1:?usage: $0 WINDOWS_BUILD_DIR}
if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  skip "no Windows build in $dir (configure and build the windows preset first)"
fi
exec cmake --build "$dir" --target dist
