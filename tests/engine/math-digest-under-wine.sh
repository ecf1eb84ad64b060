#!/usr/bin/env bash
# The float32 maths of the Windows build must compute the bits of the native build: compares the
# digests of orvikvocal_math_digest, native and under Wine.
# Usage: math-digest-under-wine.sh NATIVE_DIGEST WINDOWS_BUILD_DIR RUN_UNDER_WINE
# Reports itself skipped (tests/skip.sh; with CI=true a failure) when the Windows build lacks the
# program.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"
native=$1
windows_exe="$2/tests/engine/orvikvocal_math_digest.exe"
run_under_wine=$3

if [[ ! -f "$windows_exe" ]]; then
  skip "no $windows_exe (build the windows preset)"
fi
expected=$("$native") || { echo "native digest failed"; exit 1; }
actual=$("$run_under_wine" "$windows_exe") || { echo "Windows digest failed under Wine"; exit 1; }
echo "$actual"
if [[ "$expected" != "$actual" ]]; then
  echo "the Windows build differs from the native one:"
  diff <(echo "$expected") <(echo "$actual")
  exit 1
fi
echo "identical to the native build"
