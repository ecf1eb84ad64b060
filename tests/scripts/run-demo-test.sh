#!/usr/bin/env bash
# scripts/run-demo.sh on a fresh checkout: sub-scripts that lost their run bit still run (through
# bash), and both builds are configured without -Werror whatever the test command left in the
# cache. Runs a copy of the script in a made-up tree, with stand-ins for its sub-scripts and for
# cmake, sox and the renderer that only note how they were called.
set -uo pipefail
demo="$(dirname "${BASH_SOURCE[0]}")/../../scripts/run-demo.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vocal-run-demo-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

root="$tmp/checkout"
calls="$tmp/calls"
mkdir -p "$root/scripts" "$root/assets" "$tmp/bin" "$tmp/home"
cp "$demo" "$root/scripts/run-demo.sh"
: >"$root/assets/demo-vocal.flac"
for script in install-deps build-mingw-deps; do
  printf 'echo "%s $*" >>"%s"\n' "$script" "$calls" >"$root/scripts/$script.sh"
  chmod -x "$root/scripts/$script.sh"  # as a checkout without run bits has them
done
cat >"$tmp/bin/cmake" <<STANDIN
#!/bin/sh
echo "cmake \$*" >>"$calls"
if [ "\$*" = "--build --preset linux-dist" ]; then
  mkdir -p build/linux/orvikvocal/vst2 build/linux/tools/renderer build/linux/tolvanex/Release/VST3/Tolvanex.vst3 \
           build/linux/orvikvocal/vst3/OrvikVocal.vst3/Contents/x86_64-linux build/linux/lv2/OrvikVocal.lv2 \
           build/linux/tolvanex/Release/LV2/Tolvanex.lv2 build/linux/orvikvocal/clap
  : >build/linux/orvikvocal/vst2/OrvikVocal.so
  : >build/linux/orvikvocal/vst3/OrvikVocal.vst3/Contents/x86_64-linux/OrvikVocal.so
  : >build/linux/lv2/OrvikVocal.lv2/OrvikVocal.so
  : >build/linux/tolvanex/Release/LV2/Tolvanex.lv2/manifest.ttl
  : >build/linux/orvikvocal/clap/OrvikVocal.clap
  # The stand-in renderer writes an empty output file (its last argument).
  printf '#!/bin/sh\necho "vocal-render \$*" >>"$calls"\nfor last; do :; done\n: >"\$last"\n' >build/linux/tools/renderer/vocal-render
  chmod +x build/linux/tools/renderer/vocal-render
fi
STANDIN
printf '#!/bin/sh\necho "sox $*" >>"%s"\n' "$calls" >"$tmp/bin/sox"
chmod +x "$tmp/bin/cmake" "$tmp/bin/sox"

out=$(cd "$tmp" && HOME="$tmp/home" PATH="$tmp/bin:$PATH" bash "$root/scripts/run-demo.sh" --no-play 2>&1)
status=$?
((status == 0)) || fail "run-demo.sh failed (exit $status): $out"
log=$(cat "$calls" 2>/dev/null)
for expected in "install-deps" "build-mingw-deps" "cmake --preset linux -DVOCAL_WERROR=OFF" \
                "cmake --preset windows -DVOCAL_WERROR=OFF" "vocal-render --tail 1.5"; do
  [[ "$log" == *"$expected"* ]] || fail "no call '$expected' among: $log"
done
[[ -f "$tmp/home/.vst/OrvikVocal.so" ]] || fail "the plug-in was not installed"
((failed)) && exit 1
echo "OK"
