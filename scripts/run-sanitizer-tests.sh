#!/usr/bin/env bash
# The reliability stages of the test command (scripts/run-tests.sh calls this last):
#   asan  the native test suite built with AddressSanitizer + UndefinedBehaviorSanitizer
#         (left out: Wine tests, which run the unsanitized Windows binaries, and tests in which a
#         host of another build loads our modules, label foreign-host);
#   tsan  the tests labelled "concurrency" built with ThreadSanitizer;
#   fuzz  each libFuzzer target for VOCAL_FUZZ_SECONDS (default 60) seconds.
# The asan and tsan builds leave out JUCE (a sanitized JUCE compile costs more than this whole
# script); Tolvanex meets the sanitizers in the fuzz build, which compiles its shared code once
# with clang at -O1. Warnings are errors in every stage.
# Usage: scripts/run-sanitizer-tests.sh [STAGE...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export CCACHE_BASEDIR="$PWD"
# These builds carry debug line tables, for which ccache would also hash the build directory;
# without that, a fresh clone elsewhere still finds the objects of earlier runs.
export CCACHE_NOHASHDIR=1

stages=("$@")
if ((${#stages[@]} == 0)); then stages=(asan tsan fuzz); fi

timings=()
run_stage() {
  local name=$1
  shift
  local start=$SECONDS
  echo "=== reliability stage: $name"
  "$@"
  timings+=("$name $((SECONDS - start)) s")
}

asan() {
  cmake --preset asan -DVOCAL_WERROR=ON
  cmake --build --preset asan -j2
  bash scripts/run-ctest.sh --preset asan -j2
}

tsan() {
  cmake --preset tsan -DVOCAL_WERROR=ON
  cmake --build --preset tsan -j2
  bash scripts/run-ctest.sh --preset tsan -j2
}

fuzz() {
  cmake --preset fuzz -DVOCAL_WERROR=ON
  cmake --build --preset fuzz -j2
  fuzz/run-fuzzers.sh "${VOCAL_FUZZ_SECONDS:-60}"
}

for stage in "${stages[@]}"; do
  case "$stage" in
    asan | tsan | fuzz) run_stage "$stage" "$stage" ;;
    *) echo "unknown stage '$stage' (asan, tsan, fuzz)" >&2; exit 2 ;;
  esac
done
printf 'reliability stage times: %s\n' "$(IFS=,; echo "${timings[*]}")"
