#!/usr/bin/env bash
# Runs the libFuzzer targets of the fuzz preset's build tree for a bounded time each.
#   fuzz/run-fuzzers.sh [SECONDS] [TARGET...]      (default: 60 seconds, every target)
# Every target is the build's list (build/fuzz/fuzz/targets.txt, written when the fuzz preset is
# configured) together with every seed corpus folder: a target without a built executable or
# without its seed corpus fails the run instead of being left out.
# Each target starts from its seed corpus in fuzz/corpus/<target> (and its dictionary
# fuzz/dict/<target>.dict, if there is one) plus whatever earlier runs
# left in build/fuzz/corpus/<target>, and adds what it finds there (the repository's seeds are
# only read). Inputs that crash are written to build/fuzz/artifacts/. Prints the executions of
# each target and fails when any target found a crash.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/fuzz"
seconds=${1:-60}
shift || true

targets=("$@")
if ((${#targets[@]} == 0)); then
  list="$build/fuzz/targets.txt"
  if [[ ! -f "$list" ]]; then
    echo "run-fuzzers: no $list (configure and build the fuzz preset first)" >&2
    exit 1
  fi
  while IFS= read -r name; do
    [[ -n "$name" ]] && targets+=("$name")
  done <"$list"
  # A seed corpus whose target the build lacks is a target left out.
  for seeds in "$root"/fuzz/corpus/*/; do
    [[ -d "$seeds" ]] || continue
    name=$(basename "$seeds")
    [[ " ${targets[*]} " == *" $name "* ]] || targets+=("$name")
  done
fi
if ((${#targets[@]} == 0)); then
  echo "run-fuzzers: no fuzz targets in $build (configure and build the fuzz preset first)" >&2
  exit 1
fi

mkdir -p "$build/artifacts"
failed=0
for name in "${targets[@]}"; do
  exe="$build/fuzz/$name"
  if [[ ! -x "$exe" ]]; then
    echo "FUZZ $name: FAILED: no executable $exe (not built)" >&2
    failed=1
    continue
  fi
  if [[ ! -d "$root/fuzz/corpus/$name" ]]; then
    echo "FUZZ $name: FAILED: no seed corpus folder fuzz/corpus/$name" >&2
    failed=1
    continue
  fi
  work="$build/corpus/$name"
  mkdir -p "$work"
  log="$build/$name.log"
  options=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
           -artifact_prefix="$build/artifacts/$name-")
  # rss_limit_mb: a target that needs more than 2 GB for one input counts as a crash.
  if [[ -f "$root/fuzz/dict/$name.dict" ]]; then options+=(-dict="$root/fuzz/dict/$name.dict"); fi
  "$exe" "${options[@]}" "$work" "$root/fuzz/corpus/$name" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 executions in \2 s/p' "$log" | tail -1)
  corpus=$(find "$work" -type f | wc -l)
  if ((status != 0)); then
    echo "FUZZ $name: FAILED (exit $status); see $log and $build/artifacts/"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*check failed)' "$log" | head -5
    failed=1
  else
    echo "FUZZ $name: ${runs:-? executions}, corpus $corpus inputs, no crash"
  fi
done
exit "$failed"
