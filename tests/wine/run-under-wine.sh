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

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vocal-wine.XXXXXX")
xvfb_pid=""
cleanup() {
  WINEPREFIX="$tmp/prefix" wineserver -k >/dev/null 2>&1 || true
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
  echo "run-under-wine: Xvfb did not start" >&2
  exit 1
fi

export DISPLAY=":$(head -n1 "$tmp/display")"
export WINEPREFIX="$tmp/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine wineboot -i </dev/null >/dev/null 2>&1
# Without a window manager, destroying a managed top-level window stalls for two seconds.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
wineserver -w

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
