#!/usr/bin/env bash
# The one way a check skips (tests/skip.sh, and tests/Skip.h through SKIP_PROBE, a GoogleTest
# program whose only test skips): skipped without CI, failed with CI=true.
#   skip-test.sh SKIP_PROBE
set -uo pipefail
probe=${1:?usage: $0 SKIP_PROBE}
skip_sh="$(dirname "${BASH_SOURCE[0]}")/../skip.sh"
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

for ci in "" false true; do
  expected=77
  [[ "$ci" == true ]] && expected=1
  out=$(CI=$ci bash -c "source '$skip_sh'; skip 'no widget here'; exit 0" 2>&1)
  status=$?
  ((status == expected)) || fail "skip.sh with CI='$ci' exited $status, not $expected"
  [[ "$out" == *"no widget here"* ]] || fail "skip.sh with CI='$ci' did not give the reason: $out"

  out=$(CI=$ci "$probe" 2>&1)
  status=$?
  if [[ "$ci" == true ]]; then
    ((status != 0)) || fail "VOCAL_SKIP with CI=true passed"
    [[ "$out" == *"CI=true"*"no widget here"* ]] || fail "VOCAL_SKIP with CI=true did not say why: $out"
  else
    ((status == 0)) || fail "VOCAL_SKIP with CI='$ci' failed: $out"
    [[ "$out" == *"[  SKIPPED ]"* && "$out" == *"no widget here"* ]] || fail "VOCAL_SKIP with CI='$ci' did not skip: $out"
  fi
done
((failed)) && exit 1
echo "OK"
