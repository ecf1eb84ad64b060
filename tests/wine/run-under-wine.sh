#!/usr/bin/env bash
# Runs a Windows test program headless under Wine: own Xvfb display, own
# temporary prefix, no window manager stalls. Usage: run-under-wine.sh PROGRAM.exe [ARGS...]
# Arguments that are absolute Linux paths of existing files are passed as Z:\ paths.
# The program's exit code is passed through.
set -uo pipefail

if (($# < 1)); then
  echo "usage: $0 PROGRAM.exe [ARGS...]" >&2
  exit 2
fi

here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../x11/xvfb.sh"
source "$here/prefix.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vocal-wine.XXXXXX")
cleanup() {
  stop_wine "$tmp/prefix"
  stop_xvfb
  rm -rf "$tmp"
}
trap cleanup EXIT

if ! start_xvfb "$tmp"; then
  echo "run-under-wine: Xvfb did not start" >&2
  exit 1
fi
prepare_wine_prefix "$tmp/prefix" || exit 1

to_windows_path() {
  local arg=$1
  if [[ "$arg" == /* && -e "$arg" ]]; then
    printf 'Z:%s' "${arg//\//\\}"
  else
    printf '%s' "$arg"
  fi
}

program=$(to_windows_path "$1")
shift
args=()
for a in "$@"; do args+=("$(to_windows_path "$a")"); done

# Wine's console ends lines with CRLF; strip the CR so logs read normally.
wine "$program" "${args[@]}" </dev/null 2>&1 | tr -d '\r'
exit "${PIPESTATUS[0]}"
