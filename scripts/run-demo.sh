#!/usr/bin/env bash
# The main job, in one command: installs what is missing, builds both plug-ins for Linux and
# Windows x64 and the offline renderer, installs the Linux plug-ins for the current user, gathers
# the Windows modules in dist/windows/, and renders the demo vocal through both plug-ins.
#
#   scripts/run-demo.sh            build, install, render, and play the renders on a terminal
#   scripts/run-demo.sh --no-play  the same without playing anything
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
# Cache hits across clones in other folders: ccache rewrites paths under the root to relative ones.
export CCACHE_BASEDIR="$root"

play_renders=1
for arg in "$@"; do
  case "$arg" in
    --no-play) play_renders=0 ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-demo: unknown argument '$arg' (try --help)" >&2; exit 2 ;;
  esac
done

step() { printf '\n==> %s\n' "$*"; }

step "Installing the Debian packages the build needs"
scripts/install-deps.sh
if [[ -x scripts/build-mingw-deps.sh ]]; then scripts/build-mingw-deps.sh; fi

step "Building for Linux (plug-ins, renderer, tests, benchmarks)"
cmake --preset linux
cmake --build --preset linux

step "Building the Windows x64 modules"
cmake --preset windows
cmake --build --preset windows

# The one VST3 bundle a build tree holds for Tolvanex, or nothing.
find_bundle() {
  local tree=$1
  [[ -d "$tree" ]] || return 0
  find "$tree" -type d -name Tolvanex.vst3 -path '*/VST3/*' -prune -print 2>/dev/null | head -n 1
}

linux_tolvanex=$(find_bundle build/linux/tolvanex)
linux_orvik=build/linux/orvikvocal/host/OrvikVocal.so
windows_tolvanex=$(find_bundle build/windows/tolvanex)
windows_orvik=build/windows/orvikvocal/host/OrvikVocal.dll
renderer=build/linux/tools/renderer/vocal-render

for built in "$linux_orvik" "$renderer"; do
  [[ -f "$built" ]] || { echo "run-demo: the build did not produce $built" >&2; exit 1; }
done
[[ -n "$linux_tolvanex" ]] || { echo "run-demo: the build did not produce Tolvanex.vst3" >&2; exit 1; }

step "Installing the Linux plug-ins for $(id -un)"
vst3_dir="$HOME/.vst3"
vst_dir="$HOME/.vst"
mkdir -p "$vst3_dir" "$vst_dir"
rm -rf "$vst3_dir/Tolvanex.vst3"
cp -R "$linux_tolvanex" "$vst3_dir/Tolvanex.vst3"
install -m 0755 "$linux_orvik" "$vst_dir/OrvikVocal.so"
echo "Tolvanex    -> $vst3_dir/Tolvanex.vst3"
echo "OrvikVocal  -> $vst_dir/OrvikVocal.so"

step "Gathering the Windows x64 modules in dist/windows/"
rm -rf dist/windows
mkdir -p dist/windows
[[ -f "$windows_orvik" ]] || { echo "run-demo: the Windows build did not produce $windows_orvik" >&2; exit 1; }
cp "$windows_orvik" dist/windows/OrvikVocal.dll
if [[ -n "$windows_tolvanex" ]]; then
  cp -R "$windows_tolvanex" dist/windows/Tolvanex.vst3
else
  echo "(no Windows Tolvanex.vst3 in build/windows: only OrvikVocal.dll is gathered)"
fi
ls -1 dist/windows | sed 's/^/  /'

# Renders use the installed copies, so they also show that the installation loads.
# The tail lets the echoes and the reverb ring out after the last word.
step "Rendering the demo vocal through both plug-ins into renders/"
mkdir -p renders
demo_preset="Future Vocal HARD"
render() { "$renderer" --tail 1.5 "$@"; echo; }
sox assets/demo-vocal.flac renders/demo-dry.wav
render --plugin "$vst3_dir/Tolvanex.vst3" renders/demo-tolvanex.wav
render --plugin "$vst3_dir/Tolvanex.vst3" --preset "$demo_preset" renders/demo-tolvanex-future-vocal-hard.wav
render --plugin "$vst_dir/OrvikVocal.so" renders/demo-orvikvocal.wav

renders=(renders/demo-dry.wav renders/demo-tolvanex.wav renders/demo-tolvanex-future-vocal-hard.wav
         renders/demo-orvikvocal.wav)

cat <<SUMMARY

==> Done
Linux plug-ins (rescan plug-ins in your DAW to see them):
  $vst3_dir/Tolvanex.vst3
  $vst_dir/OrvikVocal.so
Windows x64 modules, ready to copy to a Windows machine (a .vst3 bundle goes to
C:\\Program Files\\Common Files\\VST3, OrvikVocal.dll to the host's VST2 folder):
$(printf '  %s\n' "$root"/dist/windows/*)
Demo renders (the dry demo vocal, Tolvanex at its defaults, Tolvanex with "$demo_preset",
Orvik Vocal GOLD at its defaults):
$(printf '  %s\n' "${renders[@]/#/$root/}")
Renderer for your own files:
  $root/$renderer --help
SUMMARY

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
