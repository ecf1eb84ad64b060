#!/usr/bin/env bash
# fuzz/run-fuzzers.sh runs every target of the build's list and of the seed corpus folders, and
# fails on a target without a built executable or without its seed corpus, instead of leaving it
# out. Runs a copy of the script in a made-up tree whose "fuzzers" only print libFuzzer's summary.
set -uo pipefail
script="$(dirname "${BASH_SOURCE[0]}")/../../fuzz/run-fuzzers.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vocal-run-fuzzers-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# A tree with targets a and b listed, built and seeded; then the case's change.
make_tree() {
  local root=$1 name
  mkdir -p "$root/fuzz/corpus/a" "$root/fuzz/corpus/b" "$root/build/fuzz/fuzz"
  cp "$script" "$root/fuzz/run-fuzzers.sh"
  printf 'a\nb\n' >"$root/build/fuzz/fuzz/targets.txt"
  for name in a b; do
    printf '#!/bin/sh\necho "Done 42 runs in 1 second(s)"\n' >"$root/build/fuzz/fuzz/$name"
    chmod +x "$root/build/fuzz/fuzz/$name"
  done
}

# case name | change | expected status | text the output must hold
while IFS='|' read -r name change expected text; do
  root="$tmp/$name"
  make_tree "$root"
  (cd "$root" && eval "$change")
  out=$(bash "$root/fuzz/run-fuzzers.sh" 1 2>&1)
  status=$?
  if [[ "$expected" == 0 ]]; then
    ((status == 0)) || fail "$name: exit $status, expected success: $out"
  else
    ((status != 0)) || fail "$name: passed, expected a failure: $out"
  fi
  [[ "$out" == *"$text"* ]] || fail "$name: the output lacks '$text': $out"
done <<'CASES'
every target runs|true|0|FUZZ b: 42 executions in 1 s
a listed target not built|rm build/fuzz/fuzz/b|1|FUZZ b: FAILED: no executable
a seed corpus whose target the build lacks|mkdir fuzz/corpus/c|1|FUZZ c: FAILED: no executable
a built target without seeds|rmdir fuzz/corpus/a|1|FUZZ a: FAILED: no seed corpus folder
no target list|rm build/fuzz/fuzz/targets.txt|1|configure and build the fuzz preset first
CASES
((failed)) && exit 1
echo "OK"
