#!/usr/bin/env bash
# Builds everything (Linux and Windows x64) with warnings as errors and runs every test. Nothing
# is optional: a missing stage script or tool fails the run, and with CI=true (.ci/run sets it) a
# test that would report itself skipped fails too, as does a CTest run with any test not run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# Cache hits across clones in other folders: ccache rewrites paths under the root to relative ones.
export CCACHE_BASEDIR="$PWD"

# Stage scripts run through bash, so a lost run bit does not matter; a lost script does.
stage() {
  local script=$1
  shift
  if [[ ! -f "$script" ]]; then
    echo "run-tests: $script is missing" >&2
    exit 1
  fi
  bash "$script" "$@"
}

stage scripts/install-deps.sh
stage scripts/build-mingw-deps.sh

missing=()
for tool in cmake ctest ninja x86_64-w64-mingw32-g++-posix wine Xvfb clang clang++; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]} > 0)); then
  echo "run-tests: not found after installing the dependencies: ${missing[*]}" >&2
  exit 1
fi

cmake --preset linux -DVOCAL_WERROR=ON
cmake --build --preset linux
cmake --preset windows -DVOCAL_WERROR=ON
cmake --build --preset windows
stage scripts/run-ctest.sh --preset linux -j2

stage scripts/run-sanitizer-tests.sh
