# Sourced by every test script that may find itself unable to run its check (bash). The one way
# a check reports itself skipped; tests/Skip.h is its twin for GoogleTest programs.
#   skip MESSAGE   ends the test as skipped (exit 77, which CTest reports as "Not Run"); when CI
#                  is "true" a skipped test fails instead, so that CI cannot pass without every
#                  check having run.
skip() {
  if [[ "${CI:-}" == true ]]; then
    echo "FAIL: $* (CI=true: a test that would be skipped fails)" >&2
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}
