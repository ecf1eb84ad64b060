#!/usr/bin/env bash
# scripts/run-ctest.sh passes CTest's verdict on and, with CI=true, fails a run in which any test
# did not run (skipped, disabled), on hand-written CTest folders.
set -uo pipefail
run_ctest="$(dirname "${BASH_SOURCE[0]}")/../../scripts/run-ctest.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vocal-run-ctest-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# folder name, then its tests
make_folder() {
  mkdir -p "$tmp/$1"
  printf '%s\n' "${@:2}" >"$tmp/$1/CTestTestfile.cmake"
}
make_folder all-pass 'add_test(a /bin/true)' 'add_test(b /bin/true)'
make_folder one-skips 'add_test(a /bin/true)' 'add_test(b /bin/sh -c "exit 77")' \
  'set_tests_properties(b PROPERTIES SKIP_RETURN_CODE 77)'
make_folder one-disabled 'add_test(a /bin/true)' 'add_test(b /bin/true)' 'set_tests_properties(b PROPERTIES DISABLED ON)'
make_folder one-fails 'add_test(a /bin/true)' 'add_test(b /bin/false)'

# folder, CI, expected exit status (0 or not 0)
while read -r folder ci expected; do
  [[ "$ci" == - ]] && ci=""
  CI=$ci bash "$run_ctest" --test-dir "$tmp/$folder" >"$tmp/log" 2>&1
  status=$?
  if [[ "$expected" == 0 ]]; then
    ((status == 0)) || fail "$folder with CI='$ci': exit $status, expected success; $(cat "$tmp/log")"
  else
    ((status != 0)) || fail "$folder with CI='$ci': passed, expected a failure; $(cat "$tmp/log")"
  fi
done <<'CASES'
all-pass true 0
one-skips - 0
one-skips true 1
one-disabled true 1
one-fails - 1
one-fails true 1
CASES
grep -q "every test must run" "$tmp/log" && fail "a failing run blamed on skips"
((failed)) && exit 1
echo "OK"
