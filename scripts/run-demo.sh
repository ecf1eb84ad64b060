#!/usr/bin/env bash
# The main job, in one command: installs what is missing, builds what ships (the plug-ins for
# Linux and Windows x64, the offline renderer, the Debian package, the Windows installer and zip;
# no tests, benchmarks or test hosts), installs the Linux plug-ins for the current user, and
# renders the demo vocal through both plug-ins. Prints how long each step took at the end.
#
#   scripts/run-demo.sh               build, install, render, and play the renders on a terminal
#   scripts/run-demo.sh --no-play     the same without playing anything
#   scripts/run-demo.sh --linux-only  leave out the Windows build, installer and zip
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
# Cache hits across clones in other folders: ccache rewrites paths under the root to relative ones.
export CCACHE_BASEDIR="$root"

play_renders=1
with_windows=1
for arg in "$@"; do
  case "$arg" in
    --no-play) play_renders=0 ;;
    --linux-only) with_windows=0 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-demo: unknown argument '$arg' (try --help)" >&2; exit 2 ;;
  esac
done

# Each step's wall-clock time, printed at the end.
step_names=()
step_seconds=()
step_started=
end_step() {
  if [[ -n "$step_started" ]]; then
    step_seconds+=($((SECONDS - step_started)))
    step_started=
  fi
}
step() {
  end_step
  step_names+=("$1")
  step_started=$SECONDS
  printf '\n==> %s\n' "$*"
}
print_timings() {
  end_step
  local i total=0
  echo "Time per step (wall clock):"
  for i in "${!step_names[@]}"; do
    printf '  %3d:%02d  %s\n' $((step_seconds[i] / 60)) $((step_seconds[i] % 60)) "${step_names[i]}"
    total=$((total + step_seconds[i]))
  done
  printf '  %3d:%02d  total\n' $((total / 60)) $((total % 60))
}

# Sub-scripts run through bash, so a lost run bit does not matter; a lost script does.
run_script() {
  local script=$1
  shift
  if [[ ! -f "$script" ]]; then
    echo "run-demo: $script is missing" >&2
    exit 1
  fi
  bash "$script" "$@"
}

step "Installing the Debian packages the build needs"
run_script scripts/install-deps.sh
if ((with_windows)); then run_script scripts/build-mingw-deps.sh; fi

# dist/ holds exactly what this run ships.
rm -rf dist

# Warnings are not errors here, whatever an earlier run of the test command left in the cache.
step "Building for Linux: the plug-ins, vocal-render and the Debian package"
cmake --preset linux -DVOCAL_WERROR=OFF
cmake --build --preset linux-dist

if ((with_windows)); then
  step "Building for Windows x64: the plug-ins, the installer and the zip"
  cmake --preset windows -DVOCAL_WERROR=OFF
  cmake --build --preset windows-dist
fi

# The one VST3 bundle a build tree holds for Tolvanex, or nothing.
find_bundle() {
  local tree=$1
  [[ -d "$tree" ]] || return 0
  find "$tree" -type d -name Tolvanex.vst3 -path '*/VST3/*' -prune -print 2>/dev/null | head -n 1
}

linux_tolvanex=$(find_bundle build/linux/tolvanex)
linux_orvik=build/linux/orvikvocal/vst2/OrvikVocal.so
linux_orvik_vst3=build/linux/orvikvocal/vst3/OrvikVocal.vst3
linux_tolvanex_lv2=$(find build/linux/tolvanex -type d -name Tolvanex.lv2 -path '*/LV2/*' -prune -print 2>/dev/null | head -n 1)
linux_orvik_lv2=build/linux/lv2/OrvikVocal.lv2
linux_orvik_clap=build/linux/orvikvocal/clap/OrvikVocal.clap
renderer=build/linux/tools/renderer/vocal-render

for built in "$linux_orvik" "$linux_orvik_vst3/Contents/x86_64-linux/OrvikVocal.so" "$renderer" \
             "$linux_orvik_lv2/OrvikVocal.so" "$linux_orvik_clap"; do
  [[ -f "$built" ]] || { echo "run-demo: the build did not produce $built" >&2; exit 1; }
done
[[ -n "$linux_tolvanex" ]] || { echo "run-demo: the build did not produce Tolvanex.vst3" >&2; exit 1; }
[[ -f "$linux_tolvanex_lv2/manifest.ttl" ]] || { echo "run-demo: the build did not produce Tolvanex.lv2" >&2; exit 1; }

step "Installing the Linux plug-ins for $(id -un)"
vst3_dir="$HOME/.vst3"
vst_dir="$HOME/.vst"
lv2_dir="$HOME/.lv2"
clap_dir="$HOME/.clap"
mkdir -p "$vst3_dir" "$vst_dir" "$lv2_dir" "$clap_dir"
rm -rf "$vst3_dir/Tolvanex.vst3" "$vst3_dir/OrvikVocal.vst3" "$lv2_dir/Tolvanex.lv2" "$lv2_dir/OrvikVocal.lv2"
cp -R "$linux_tolvanex" "$vst3_dir/Tolvanex.vst3"
cp -R "$linux_orvik_vst3" "$vst3_dir/OrvikVocal.vst3"
install -m 0755 "$linux_orvik" "$vst_dir/OrvikVocal.so"
cp -R "$linux_tolvanex_lv2" "$lv2_dir/Tolvanex.lv2"
cp -R "$linux_orvik_lv2" "$lv2_dir/OrvikVocal.lv2"
install -m 0755 "$linux_orvik_clap" "$clap_dir/OrvikVocal.clap"
echo "Tolvanex            -> $vst3_dir/Tolvanex.vst3, $lv2_dir/Tolvanex.lv2"
echo "OrvikVocal (VST3)   -> $vst3_dir/OrvikVocal.vst3"
echo "OrvikVocal (VST2.4) -> $vst_dir/OrvikVocal.so"
echo "OrvikVocal (LV2)    -> $lv2_dir/OrvikVocal.lv2"
echo "OrvikVocal (CLAP)   -> $clap_dir/OrvikVocal.clap"

# Renders use the installed copies, so they also show that the installation loads.
# The tail lets the echoes and the reverb ring out after the last word.
step "Rendering the demo vocal through both plug-ins into renders/"
mkdir -p renders
demo_preset="Future Vocal HARD"
render() { "$renderer" --tail 1.5 "$@"; echo; }
sox assets/demo-vocal.flac renders/demo-dry.wav
render --plugin "$vst3_dir/Tolvanex.vst3" renders/demo-tolvanex.wav
render --plugin "$vst3_dir/Tolvanex.vst3" --preset "$demo_preset" renders/demo-tolvanex-future-vocal-hard.wav
render --plugin "$vst3_dir/OrvikVocal.vst3" renders/demo-orvikvocal.wav
# Through the LV2 bundles too. Tolvanex's LV2 has stereo ports, so the mono demo comes out as
# stereo there (the VST3 keeps it mono); Orvik Vocal GOLD's is the VST3 render, bit for bit.
render --plugin "$lv2_dir/Tolvanex.lv2" --preset "$demo_preset" renders/demo-tolvanex-future-vocal-hard-lv2.wav
render --plugin "$lv2_dir/OrvikVocal.lv2" renders/demo-orvikvocal-lv2.wav
if ! cmp -s renders/demo-orvikvocal.wav renders/demo-orvikvocal-lv2.wav; then
  echo "run-demo: renders/demo-orvikvocal-lv2.wav differs from renders/demo-orvikvocal.wav" >&2
  exit 1
fi

renders=(renders/demo-dry.wav renders/demo-tolvanex.wav renders/demo-tolvanex-future-vocal-hard.wav
         renders/demo-orvikvocal.wav)
lv2_renders=(renders/demo-tolvanex-future-vocal-hard-lv2.wav renders/demo-orvikvocal-lv2.wav)

end_step
# What each file in dist/ is for, the checksums last.
describe_dist() {
  local file name
  for file in "$root"/dist/*.deb "$root"/dist/*-setup.exe "$root"/dist/*.zip "$root"/dist/SHA256SUMS; do
    [[ -f "$file" ]] || continue
    name=$(basename "$file")
    echo "  $file"
    case "$name" in
      *.deb) echo "      the Debian package: sudo apt install ./dist/$name puts the plug-ins"
             echo "      in /usr/lib/vst3, /usr/lib/vst, /usr/lib/lv2 and /usr/lib/clap, and vocal-render in /usr/bin" ;;
      *-setup.exe) echo "      the Windows installer (silent with /S; the options are in its README.txt)" ;;
      *.zip) echo "      the same Windows files, to copy by hand" ;;
      SHA256SUMS) echo "      checksums of the files above (sha256sum -c SHA256SUMS)" ;;
    esac
  done
  if ((!with_windows)); then echo "  (no Windows installer or zip: --linux-only)"; fi
}
cat <<SUMMARY

==> Done
Linux plug-ins (rescan plug-ins in your DAW to see them):
  $vst3_dir/Tolvanex.vst3
  $vst3_dir/OrvikVocal.vst3
  $vst_dir/OrvikVocal.so   (the VST 2.4 module, for hosts without VST3)
  $lv2_dir/Tolvanex.lv2
  $lv2_dir/OrvikVocal.lv2
  $clap_dir/OrvikVocal.clap
To ship:
$(describe_dist)
Demo renders (the dry demo vocal, Tolvanex at its defaults, Tolvanex with "$demo_preset",
Orvik Vocal GOLD at its defaults; the last two through the LV2 bundles):
$(printf '  %s\n' "${renders[@]/#/$root/}" "${lv2_renders[@]/#/$root/}")
Renderer for your own files:
  $root/$renderer --help

SUMMARY
print_timings

# Play only for a person at a terminal with a working sound output.
if ((play_renders)) && [[ -t 1 ]]; then
  if command -v play >/dev/null && play -q -n trim 0 0.01 >/dev/null 2>&1; then
    for file in "${renders[@]}"; do
      echo "playing $file"
      play -q "$file" || break
    done
  else
    echo "(no sound output found here: listen to the files above on a machine with speakers)"
  fi
fi
