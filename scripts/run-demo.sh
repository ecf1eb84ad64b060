#!/usr/bin/env bash
# Builds the project and runs its demo.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# Cache hits across clones in other folders: ccache rewrites paths under the root to relative ones.
export CCACHE_BASEDIR="$PWD"

scripts/install-deps.sh
cmake --preset linux
cmake --build --preset linux
build/linux/bench/orvikvocal_bench --benchmark_min_time=0.2
