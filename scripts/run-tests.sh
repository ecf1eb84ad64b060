#!/usr/bin/env bash
# Builds everything (Linux and Windows x64) and runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# Cache hits across clones in other folders: ccache rewrites paths under the root to relative ones.
export CCACHE_BASEDIR="$PWD"

scripts/install-deps.sh
if [[ -x scripts/build-mingw-deps.sh ]]; then scripts/build-mingw-deps.sh; fi

cmake --preset linux
cmake --build --preset linux
cmake --preset windows
cmake --build --preset windows
ctest --preset linux -j2

if [[ -x scripts/run-sanitizer-tests.sh ]]; then scripts/run-sanitizer-tests.sh; fi
