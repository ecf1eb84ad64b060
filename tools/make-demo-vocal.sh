#!/usr/bin/env bash
# Regenerates assets/demo-vocal.flac: a few seconds of synthetic speech (espeak-ng), resampled to
# 44.1 kHz mono 16-bit and peak-normalised with sox. No recording of anyone is involved.
# The committed file was made with espeak-ng 1.51 and sox 14.4.2 from Debian 12; other versions
# give a similar but not byte-identical file.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

text="Sing it softly, then sing it loud. Sweet voices, shining through the speakers."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

espeak-ng -v en-us -s 150 -p 45 -w "$tmp/speech.wav" "$text"
# A peak of -12 dBFS is a usual tracking level; both strips add gain and need the headroom.
# A short fade-in removes the click of the synthesiser's first sample.
sox "$tmp/speech.wav" --comment "" -r 44100 -b 16 -c 1 assets/demo-vocal.flac \
    norm -12 fade 0.01 -0 0.05
echo "wrote assets/demo-vocal.flac"
