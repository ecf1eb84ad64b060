#!/usr/bin/env bash
# Renders through each LV2 bundle with vocal-render and requires the same bits as the same
# plug-in in its other format: OrvikVocal.lv2 against the VST 2.4 module, Tolvanex.lv2 against
# the VST3, over several settings and block sizes; a state saved from the LV2 restores the same
# sound; Tolvanex's LV2 presets are its VST3 programs.
#   lv2-render-compare.sh RENDERER ORVIK_LV2 ORVIK_VST2 TOLVANEX_LV2 TOLVANEX_VST3
set -uo pipefail
renderer=$1 orvik_lv2=$2 orvik_vst2=$3 tolvanex_lv2=$4 tolvanex_vst3=$5

tmp=$(mktemp -d "${TMPDIR:-/tmp}/lv2-renders.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0 compared=0

render() {  # render OUTPUT PLUGIN [ARGS...]
  local output=$1 plugin=$2
  shift 2
  "$renderer" --quiet --encoding float --plugin "$plugin" "$@" "$output"
}

# The samples of two float WAV files, bit for bit (their headers hold the time of writing).
samples_equal() {
  cmp -s <(sox "$1" -t raw -e floating-point -b 32 - 2>/dev/null) <(sox "$2" -t raw -e floating-point -b 32 - 2>/dev/null)
}

same() {  # same WHAT PLUGIN_A PLUGIN_B [ARGS...]: both renders, bit for bit
  local what=$1 a=$2 b=$3
  shift 3
  compared=$((compared + 1))
  if ! render "$tmp/a.wav" "$a" "$@" || ! render "$tmp/b.wav" "$b" "$@"; then
    echo "FAIL: $what: a render failed ($*)" >&2
    failures=$((failures + 1))
  elif ! samples_equal "$tmp/a.wav" "$tmp/b.wav"; then
    echo "FAIL: $what: the LV2 render differs ($*)" >&2
    failures=$((failures + 1))
  fi
}

# The demo vocal is mono; a stereo file with different channels comes from OrvikVocal itself.
render "$tmp/stereo.wav" "$orvik_vst2" --set Delay=0.9 --set Verb=0.9 || { echo "FAIL: stereo input" >&2; exit 1; }

for block in 1000 512 64; do
  same "OrvikVocal, defaults, block $block" "$orvik_lv2" "$orvik_vst2" --block-size "$block"
  same "OrvikVocal, turned, block $block" "$orvik_lv2" "$orvik_vst2" --block-size "$block" \
    --set Comp=0.8 --set Air=0.2 --set Verb=1 --set Low=0
  same "OrvikVocal, stereo, block $block" "$orvik_lv2" "$orvik_vst2" --block-size "$block" \
    --set Delay=0.05 --set Out=0.3 --set Deess=1 --set Body=0.7 --tail 1 "$tmp/stereo.wav"
done

for block in 512 100; do
  same "Tolvanex, defaults, block $block" "$tolvanex_lv2" "$tolvanex_vst3" --block-size "$block" --tail 1 "$tmp/stereo.wav"
  for preset in "Future Vocal HARD" "TOL SHIP"; do
    same "Tolvanex, $preset, block $block" "$tolvanex_lv2" "$tolvanex_vst3" --block-size "$block" \
      --preset "$preset" "$tmp/stereo.wav"
  done
  same "Tolvanex, parameters, block $block" "$tolvanex_lv2" "$tolvanex_vst3" --block-size "$block" \
    --set hpf=200 --set verb=0.7 --set delaytime=90 --set output=-3.5 "$tmp/stereo.wav"
done
same "Tolvanex, engage off" "$tolvanex_lv2" "$tolvanex_vst3" --set engage=off "$tmp/stereo.wav"

# A state saved by the LV2 gives the same sound in a fresh instance.
for plugin in "$orvik_lv2" "$tolvanex_lv2"; do
  compared=$((compared + 1))
  key=$([[ $plugin == "$orvik_lv2" ]] && echo Comp=0.9 || echo comp=0.9)
  if ! render "$tmp/set.wav" "$plugin" --set "$key" --save-state "$tmp/state.ttl" "$tmp/stereo.wav" ||
     ! render "$tmp/restored.wav" "$plugin" --load-state "$tmp/state.ttl" "$tmp/stereo.wav" ||
     ! samples_equal "$tmp/set.wav" "$tmp/restored.wav"; then
    echo "FAIL: $(basename "$plugin"): the saved state does not restore the same sound" >&2
    failures=$((failures + 1))
  fi
done

compared=$((compared + 1))
presets() { "$renderer" --plugin "$1" --list | sed -n '/^presets:/,$p'; }
if [[ "$(presets "$tolvanex_lv2")" != "$(presets "$tolvanex_vst3")" ]]; then
  echo "FAIL: Tolvanex's LV2 presets are not its VST3 programs:" >&2
  diff <(presets "$tolvanex_lv2") <(presets "$tolvanex_vst3") >&2
  failures=$((failures + 1))
fi

echo "$compared comparisons, $failures failing"
((failures == 0))
