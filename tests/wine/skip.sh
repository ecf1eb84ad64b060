# Sourced by the scripts through which the native build's CTest runs the Windows binaries.
#   skip MESSAGE   ends the test as skipped (exit 77, which CTest reports as "Not Run"); when CI
#                  is "true" a skipped test fails instead, so that CI cannot pass without the
#                  Windows build having been tested.
skip() {
  if [[ "${CI:-}" == true ]]; then
    echo "FAIL: $* (CI=true: a test that would be skipped fails)" >&2
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}
