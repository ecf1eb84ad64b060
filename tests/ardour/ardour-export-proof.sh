#!/usr/bin/env bash
# A proof by hand, not part of CTest: Ardour (7.x, headless through ardour7-lua) lists the VST3
# Orvik Vocal and exports exactly the samples vocal-render gives through the same bundle.
#   tests/ardour/ardour-export-proof.sh BUNDLE VOCAL_RENDER
# Needs the Debian packages ardour and jackd2. Everything happens in a temporary HOME, with a JACK
# server of its own (dummy driver): Ardour scans the bundle, renders a voice-like test signal of
# its own making through it once with the plug-in deactivated (the dry signal) and once with some
# knobs away from home, and vocal-render then renders the dry export with the same knobs, started
# as Ardour starts an export (tools/ardour-proof/match-export.sh says how).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bundle=$(realpath "$1")
renderer=$(realpath "$2")
seconds=8
knobs="1=0.8,2=0.65,5=0.9,6=0.75,7=0.4"
sets=(--set Comp=0.8 --set Air=0.65 --set Delay=0.9 --set Verb=0.75 --set Out=0.4)

work=$(mktemp -d "${TMPDIR:-/tmp}/ardour-proof.XXXXXX")
server="orvik-proof-$$"
jack_pid=""
cleanup() {
  [[ -n "$jack_pid" ]] && kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" JACK_DEFAULT_SERVER="$server" PROOF_DIR="$work"
mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7/scripts" "$HOME/.config/ardour7/export" "$work/out"
# With the build's times: Ardour takes its scanner's index as stale when the module is newer (by
# less than a second, the index's time being whole seconds).
cp -R -p "$bundle" "$HOME/.vst3/"
cp "$here/proof-signal.lua" "$HOME/.config/ardour7/scripts/"
cp "$here/float-wav.preset" "$HOME/.config/ardour7/export/"

# Ardour knows the VST3 plug-ins its scanner has indexed.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/$(basename "$bundle")"

jackd -n "$server" -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
jack_pid=$!
sleep 2

for pass in dry wet; do
  active=1
  [[ $pass == dry ]] && active=0
  NAME=$pass ACTIVE=$active KNOBS=$knobs PROOF_SECONDS=$seconds ardour7-lua "$here/proof-session.lua" 2>&1 |
    grep -E '^(listed|Error)|assert' || true
  [[ -f "$work/out/$pass.wav" ]] || { echo "FAIL: Ardour exported no $pass.wav" >&2; exit 1; }
done

if result=$(bash "$here/../../tools/ardour-proof/match-export.sh" "$work/out/wet.wav" 1024 "$renderer" \
  "$work/out/dry.wav" --plugin "$bundle" --block-size 1024 "${sets[@]}"); then
  echo "Ardour's export = vocal-render through the same bundle, $((seconds * 48000)) stereo frames: $result"
else
  echo "FAIL: Ardour's export and vocal-render's output differ" >&2
  exit 1
fi
