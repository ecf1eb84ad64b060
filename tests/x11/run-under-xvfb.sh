#!/usr/bin/env bash
# Runs a program against a display of its own: a fresh Xvfb (24-bit colour, no
# window manager), stopped afterwards. Usage: run-under-xvfb.sh PROGRAM [ARGS...]
# The program's exit code is passed through.
set -uo pipefail

if (($# < 1)); then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vocal-xvfb.XXXXXX")
xvfb_pid=""
cleanup() {
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$tmp/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [[ -s "$tmp/display" ]] && break
  sleep 0.1
done
if [[ ! -s "$tmp/display" ]]; then
  echo "run-under-xvfb: Xvfb did not start" >&2
  exit 1
fi

export DISPLAY=":$(head -n1 "$tmp/display")"
"$@"
