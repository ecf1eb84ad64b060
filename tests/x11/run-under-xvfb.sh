#!/usr/bin/env bash
# Runs a program against a display of its own: a fresh Xvfb (24-bit colour, no
# window manager), stopped afterwards. Usage: run-under-xvfb.sh PROGRAM [ARGS...]
# The program's exit code is passed through.
set -uo pipefail

if (($# < 1)); then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi

here=$(dirname "${BASH_SOURCE[0]}")
source "$here/xvfb.sh"
# Under AddressSanitizer, fontconfig's own false leaks are left out of LeakSanitizer's report
# (see the file); every editor test runs through here.
export LSAN_OPTIONS="suppressions=$(realpath "$here/lsan-suppressions.txt")${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vocal-xvfb.XXXXXX")
cleanup() {
  stop_xvfb
  rm -rf "$tmp"
}
trap cleanup EXIT

if ! start_xvfb "$tmp"; then
  echo "run-under-xvfb: Xvfb did not start" >&2
  exit 1
fi
"$@"
