#!/usr/bin/env bash
# Compares an Ardour export with vocal-render through the same plug-in, bit for bit.
#   match-export.sh EXPORT.wav CYCLE_FRAMES RENDERER INPUT.wav [RENDERER OPTIONS...]
# Before an export Ardour stops its transport, which deactivates and activates each plug-in (the
# proof sessions have plugins-stop-with-transport set, so that this happens), and then runs its
# process cycles on silence until the export's first cycle: how many depends on timing (two to
# seven have been seen). vocal-render therefore renders with --reactivate and a lead-in of 0, 1,
# 2, ... whole cycles of silence; the export must equal one of these renders exactly. Prints the
# cycles that matched, or fails when none up to 32 does.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export_wav=$1 cycle=$2 renderer=$3 input=$4
shift 4
render=$(mktemp "${TMPDIR:-/tmp}/match-export.XXXXXX.wav")
trap 'rm -f "$render"' EXIT

for cycles in $(seq 0 32); do
  "$renderer" --quiet --encoding float --reactivate --lead-in $((cycles * cycle)) "$@" "$input" "$render" || exit 1
  if python3 "$here/same-samples.py" "$export_wav" "$render"; then
    echo "identical after $cycles cycles of silence ($((cycles * cycle)) frames)"
    exit 0
  fi
done
echo "no render with a lead-in of 0 to 32 cycles of $cycle frames equals the export" >&2
exit 1
