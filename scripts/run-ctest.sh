#!/usr/bin/env bash
# Runs ctest with the given arguments and passes its exit code on. With CI=true (.ci/run sets it)
# a run in which CTest reports any test as not run (skipped, disabled) fails too: CI passes only
# when every check has run.
#   scripts/run-ctest.sh CTEST_ARGUMENTS...
set -uo pipefail
log=$(mktemp "${TMPDIR:-/tmp}/vocal-ctest.XXXXXX")
trap 'rm -f "$log"' EXIT
ctest "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [[ "${CI:-}" == true ]] && grep -q '^The following tests did not run:' "$log"; then
  echo "run-ctest: CTest did not run the tests listed above; with CI=true every test must run" >&2
  exit 1
fi
exit "$status"
