#!/usr/bin/env bash
# The chain compiled for x86-64-v3 (AVX2 and FMA) writes the bits of the chain as the plug-in
# compiles it: every multiply and add rounded on its own, none fused.
# Usage: same-bits-on-x86-64-v3.sh RENDER RENDER_X86_64_V3 WORK_DIR
# Exits 77 (skipped; with CI=true a failure) on a processor that cannot run that code (x86-64-v3
# but for LZCNT, which the build leaves out).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"

if (($# != 3)); then
  echo "usage: $0 RENDER RENDER_X86_64_V3 WORK_DIR" >&2
  exit 2
fi

flags=" $(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null | cut -d: -f2) "
for flag in avx avx2 bmi1 bmi2 f16c fma movbe xsave; do
  [[ "$flags" == *" $flag "* ]] || skip "this processor lacks $flag, which x86-64-v3 code uses"
done

mkdir -p "$3"
baseline="$3/chain-render.f32"
v3="$3/chain-render-x86-64-v3.f32"
"$1" "$baseline" || exit 1
"$2" "$v3" || exit 1
if ! difference=$(cmp "$baseline" "$v3"); then
  byte=$(sed -n 's/.* byte \([0-9]*\),.*/\1/p' <<<"$difference")
  echo "FAIL: the chain compiled for x86-64-v3 gives other samples, from sample $(((${byte:-1} - 1) / 4)) of the file on" >&2
  exit 1
fi
echo "same $(stat -c %s "$baseline") bytes"
