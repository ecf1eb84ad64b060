#!/usr/bin/env bash
# A manual proof, not a test (it needs Debian's ardour package): headless Ardour 7 (ardour7-lua)
# lists both LV2 plug-ins from ~/.lv2 and exports the demo vocal (in stereo) through each, and
# each export is compared, sample for sample, with vocal-render through the same plug-in in its
# other format (Tolvanex.vst3, OrvikVocal.so).
#
# Ardour runs its plug-ins on silence from the moment the track exists; with
# plugins-stop-with-transport set (export.lua), it deactivates and activates them when the export
# stops the transport, then runs a few cycles on silence before the export begins. match-export.sh
# renders the reference the same way.
#   tools/ardour-proof/run-proof.sh [BUILD_DIR]      (default build/linux; run scripts/run-demo.sh first)
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
here="$root/tools/ardour-proof"
build=${1:-$root/build/linux}
renderer="$build/tools/renderer/vocal-render"
vst3=$(find "$build/tolvanex" -type d -name Tolvanex.vst3 -path '*/VST3/*' -prune -print | head -n 1)
vst2="$build/orvikvocal/vst2/OrvikVocal.so"
rate=44100 block=1024
for need in ardour7-lua sox python3 "$renderer" "$vst2" "$vst3/Contents" "$HOME/.lv2/Tolvanex.lv2" "$HOME/.lv2/OrvikVocal.lv2"; do
  command -v "$need" >/dev/null || [[ -e "$need" ]] || { echo "run-proof: $need is missing" >&2; exit 2; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/ardour-proof.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# Ardour reads the player script and the export preset from its user folder, here a fresh one.
export XDG_CONFIG_HOME="$tmp/config"
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export" "$tmp/pieces"
sed "s|PROOF_PIECES|$tmp/pieces|g" "$here/player.lua" >"$XDG_CONFIG_HOME/ardour7/scripts/vocal_strips_proof_player.lua"
cp "$here/proof.preset" "$XDG_CONFIG_HOME/ardour7/export/"

sox -D "$root/assets/demo-vocal.flac" -r "$rate" -b 16 "$tmp/input.wav" remix 1 1
frames=$(soxi -s "$tmp/input.wav")
sox -D "$root/assets/demo-vocal.flac" -r "$rate" -t raw -e floating-point -b 32 - | split -b 65536 -d -a 3 - "$tmp/pieces/p"

status=0
for pair in "tolvanex $vst3" "orvikvocal $vst2"; do
  read -r name other <<<"$pair"
  uri="https://zarnholt.example/plugins/$name"
  PROOF_URI=$uri PROOF_FRAMES=$frames PROOF_RATE=$rate PROOF_DIR="$tmp/session-$name" \
    ardour7-lua "$here/export.lua" 2>/dev/null | grep -E '^(listed|exported)'
  if [[ ! -f "$tmp/session-$name/export.wav" ]]; then
    echo "$name: Ardour wrote no export"; status=1
  elif result=$(bash "$here/match-export.sh" "$tmp/session-$name/export.wav" "$block" "$renderer" "$tmp/input.wav" \
      --block-size "$block" --plugin "$other"); then
    echo "$name: Ardour's export through the LV2 = vocal-render through $(basename "$other"), bit for bit: $result"
  else
    echo "$name: Ardour's export through the LV2 differs from vocal-render through $(basename "$other")"; status=1
  fi
done
exit $status
