#!/usr/bin/env bash
# The Windows installer and zip, tested under Wine in one fresh prefix, as a studio would use them:
#   1. the zip holds the files the installer installs;
#   2. a silent install puts the plug-ins in the VST3 folder, the default VST 2 folder and the CLAP
#      folder and registers the uninstaller; the installed modules and bundles load and render in
#      the Windows test hosts;
#   3. installing again over it, with another VST 2 folder (both ways of quoting it), replaces
#      the files and moves the VST 2 plug-in; a third run without the option keeps that folder;
#      a relative folder is refused without touching anything;
#   4. the silent uninstall leaves the prefix's files and the registry as they were before;
#   5. so does one after an install without Orvik Vocal GOLD's VST 2.4 module, which installs
#      no VST 2 folder.
# Usage: windows-installer-test.sh WINDOWS_BUILD_DIR SETUP ZIP [LINUX_REFERENCE]
# Reports itself skipped (tests/skip.sh; with CI=true a failure) when there is no Windows build
# tree at all.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"

if (($# < 3 || $# > 4)); then
  echo "usage: $0 WINDOWS_BUILD_DIR SETUP ZIP [LINUX_REFERENCE]" >&2
  exit 2
fi
dir=$(realpath -m "$1")
setup=$(realpath -m "$2")
zip=$(realpath -m "$3")
reference=${4:+$(realpath -m "$4")}

if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  skip "no Windows build in $dir (configure and build the windows preset first)"
fi
orvik_host="$dir/tests/orvikvocal_host/orvikvocal_host_test_win.exe"
orvik_vst3_host="$dir/tests/orvikvocal_vst3/orvikvocal_vst3_tests_win.exe"
clap_host="$dir/tests/clap/orvikvocal_clap_tests_win.exe"
tolvanex_host="$dir/tests/windows/tolvanex_wine_tests.exe"
built_dll="$dir/orvikvocal/vst2/OrvikVocal.dll"
built_clap="$dir/orvikvocal/clap/OrvikVocal.clap"
built_bundle="$dir/tolvanex/Tolvanex_artefacts/Release/VST3/Tolvanex.vst3"
built_orvik_bundle="$dir/orvikvocal/vst3/OrvikVocal.vst3"
for f in "$setup" "$zip" "$orvik_host" "$orvik_vst3_host" "$clap_host" "$tolvanex_host" "$built_dll" \
         "$built_clap" "$built_bundle" "$built_orvik_bundle"; do
  if [[ ! -e "$f" ]]; then
    echo "FAIL: $f is missing from the Windows build" >&2
    exit 1
  fi
done

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
step() { echo "--- $*"; }

here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../x11/xvfb.sh"
source "$here/../wine/prefix.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vocal-installer.XXXXXX")
cleanup() {
  stop_wine "$tmp/prefix"
  stop_xvfb
  rm -rf "$tmp"
}
trap cleanup EXIT

start_xvfb "$tmp" || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
prepare_wine_prefix "$tmp/prefix" || { echo "FAIL: no Wine prefix" >&2; exit 1; }

c="$WINEPREFIX/drive_c"
program_files="$c/Program Files"
bundle="$program_files/Common Files/VST3/Tolvanex.vst3"
module_in_bundle="Contents/x86_64-win/Tolvanex.vst3"
orvik_bundle="$program_files/Common Files/VST3/OrvikVocal.vst3"
orvik_in_bundle="Contents/x86_64-win/OrvikVocal.vst3"
default_vst2="$program_files/VSTPlugins"
installed_clap="$program_files/Common Files/CLAP/OrvikVocal.clap"
moved_vst2="$c/Audio/VST Plugins"
uninstaller="$program_files/Zarnholt/Vocal Strips/uninstall.exe"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vocal Strips'
settings_key='HKLM\Software\Zarnholt'

# Runs a Windows program, waits for every process it started, and passes its exit code on.
run() {
  wine "$@" </dev/null 2>&1 | tr -d '\r'
  local code=${PIPESTATUS[0]}
  wineserver -w
  return "$code"
}
# A command line exactly as written, through cmd.exe (Wine would quote a Unix argv its own way).
run_cmd_line() {
  printf '@%s\r\n@exit /b %%errorlevel%%\r\n' "$1" >"$c/run.bat"
  run cmd /c 'C:\run.bat'
}
reg_value() { wine reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
reg_key_exists() { wine reg query "$1" </dev/null >/dev/null 2>&1; }
# Everything in the prefix that an installer could leave, apart from Wine's own churn.
snapshot() {
  (cd "$c" && find . \( -path ./windows -o -path './users/*/Temp' -o -path './users/*/AppData/Local/Temp' \
     -o -path ./run.bat -o -path './ProgramData/Microsoft' \) -prune -o -print | LC_ALL=C sort)
}
same_file() { cmp -s "$1" "$2" || fail "$2 is not the built $(basename "$1")"; }
check_installed() {
  local vst2=$1
  same_file "$built_bundle/$module_in_bundle" "$bundle/$module_in_bundle"
  same_file "$built_orvik_bundle/$orvik_in_bundle" "$orvik_bundle/$orvik_in_bundle"
  if [[ -n "$vst2" ]]; then same_file "$built_dll" "$vst2/OrvikVocal.dll"; fi
  same_file "$built_clap" "$installed_clap"
  [[ -f "$uninstaller" ]] || fail "no uninstaller at $uninstaller"
  [[ "$(reg_value "$uninstall_key" DisplayVersion)" == "${expected_version}" ]] ||
    fail "Apps & features shows version '$(reg_value "$uninstall_key" DisplayVersion)'"
  [[ "$(reg_value "$uninstall_key" Publisher)" == Zarnholt ]] || fail "publisher is not Zarnholt"
  [[ "$(reg_value "$uninstall_key" UninstallString)" == *'uninstall.exe"' ]] || fail "no UninstallString"
  local size
  size=$(reg_value "$uninstall_key" EstimatedSize)
  ((size > 1000)) 2>/dev/null || fail "EstimatedSize is '$size' KiB"
}
expected_version=$(basename "$setup" | sed -E 's/^VocalStrips-([0-9.]+)-win64-setup\.exe$/\1/')

step "the installer, OrvikVocal.dll, OrvikVocal.vst3 and OrvikVocal.clap carry the release's version and the company's name"
windres=${WINDRES:-x86_64-w64-mingw32-windres}
for file in "$setup" "$built_dll" "$built_orvik_bundle/$orvik_in_bundle" "$built_clap"; do
  resources=$("$windres" -i "$file" -O rc 2>/dev/null) || { fail "$windres cannot read $file"; continue; }
  for value in "FileVersion\", \"$expected_version\"" "ProductVersion\", \"$expected_version\"" \
               "CompanyName\", \"Zarnholt\""; do
    grep -qF "VALUE \"$value" <<<"$resources" || fail "$(basename "$file") has no $value in its version resource"
  done
  grep -Eq "FILEVERSION ${expected_version//./, }, 0\b" <<<"$resources" ||
    fail "$(basename "$file"): FILEVERSION is not $expected_version.0"
done

step "the zip holds the plug-ins, the read-me and the licence"
mkdir -p "$tmp/zip"
if (cd "$tmp/zip" && unzip -q "$zip"); then
  top="$tmp/zip/$(basename "$zip" .zip)"
  same_file "$built_bundle/$module_in_bundle" "$top/Tolvanex.vst3/$module_in_bundle"
  same_file "$built_orvik_bundle/$orvik_in_bundle" "$top/OrvikVocal.vst3/$orvik_in_bundle"
  same_file "$built_dll" "$top/OrvikVocal.dll"
  same_file "$built_clap" "$top/OrvikVocal.clap"
  grep -q "/VST2DIR" "$top/README.txt" || fail "README.txt does not explain /VST2DIR"
  grep -q "GNU GENERAL PUBLIC LICENSE" "$top/COPYING.txt" || fail "COPYING.txt is not the licence"
  extra=$(cd "$top" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
  [[ "$extra" == "./COPYING.txt ./OrvikVocal.clap ./OrvikVocal.dll ./OrvikVocal.vst3/$orvik_in_bundle ./README.txt ./Tolvanex.vst3/$module_in_bundle " ]] ||
    fail "the zip holds: $extra"
else
  fail "unzip $zip failed"
fi

before=$(snapshot)

step "silent install into a fresh prefix"
run "$setup" /S || fail "the installer exited with $?"
check_installed "$default_vst2"
[[ "$(reg_value "$settings_key\\Vocal Strips" Vst2Dir)" == 'C:\Program Files\VSTPlugins' ]] ||
  fail "the VST 2 folder is not remembered"

step "the installed OrvikVocal.dll in the Windows test host"
run "$orvik_host" 'C:\Program Files\VSTPlugins\OrvikVocal.dll' >"$tmp/orvik.log" ||
  fail "the OrvikVocal test host failed on the installed module:
$(tail -n 30 "$tmp/orvik.log")"
grep -E '^\[  PASSED  \]' "$tmp/orvik.log"

step "the installed OrvikVocal.vst3 in the Windows VST3 test host, against the installed OrvikVocal.dll"
run "$orvik_vst3_host" --gtest_filter='-Vst3WindowsEditor*' 'C:\Program Files\Common Files\VST3\OrvikVocal.vst3' \
    'C:\Program Files\VSTPlugins\OrvikVocal.dll' >"$tmp/orvik-vst3.log" ||
  fail "the OrvikVocal VST3 test host failed on the installed bundle:
$(tail -n 30 "$tmp/orvik-vst3.log")"
grep -E '^\[  PASSED  \]' "$tmp/orvik-vst3.log" || fail "the OrvikVocal VST3 test host ran no test"
step "the installed OrvikVocal.clap in the Windows CLAP test host"
run "$clap_host" --gtest_filter='ClapEntry.*:ClapFactory.*:ClapState.*:ClapAudioThread.*' \
    'C:\Program Files\Common Files\CLAP\OrvikVocal.clap' 'C:\Program Files\VSTPlugins\OrvikVocal.dll' \
    >"$tmp/clap.log" || fail "the CLAP test host failed on the installed module:
$(tail -n 30 "$tmp/clap.log")"
grep -E '^\[  PASSED  \]' "$tmp/clap.log"

step "the installed Tolvanex.vst3 in the Windows test host"
# The boundary tests load and render the bundle; the render is compared with the Linux build's
# when a reference is given. (The editor test runs with the build's own bundle elsewhere.)
reference_arg=()
[[ -n "$reference" && -f "$reference" ]] && reference_arg=("Z:${reference//\//\\}")
run "$tolvanex_host" --gtest_filter='Vst3Boundary.*:WindowsRender.*' \
    'C:\Program Files\Common Files\VST3\Tolvanex.vst3' "${reference_arg[@]}" >"$tmp/tolvanex.log" ||
  fail "the Tolvanex test host failed on the installed bundle:
$(tail -n 30 "$tmp/tolvanex.log")"
grep -E '^\[  PASSED  \]' "$tmp/tolvanex.log" || fail "the Tolvanex test host ran no test"

step "install again, with the VST 2 folder given as cmd.exe passes it"
echo stale >"$bundle/Contents/left-from-an-older-version.txt"
run_cmd_line "\"Z:${setup//\//\\}\" /S /VST2DIR=\"C:\\Audio\\VST Plugins\"" || fail "the reinstall exited with $?"
check_installed "$moved_vst2"
[[ ! -e "$bundle/Contents/left-from-an-older-version.txt" ]] || fail "the old bundle's files stayed"
[[ ! -e "$default_vst2" ]] || fail "the previous VST 2 folder still holds $(ls "$default_vst2")"
[[ "$(reg_value "$settings_key\\Vocal Strips" Vst2Dir)" == 'C:\Audio\VST Plugins' ]] ||
  fail "the new VST 2 folder is not remembered"
[[ $(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' </dev/null 2>/dev/null |
     grep -c 'Vocal Strips') -eq 1 ]] || fail "Apps & features lists the suite more than once"

step "install again with the whole option quoted, Tolvanex and the CLAP plug-in left out; then without the option"
run "$setup" /S /NOTOLVANEX /NOORVIKCLAP '/VST2DIR=C:\Audio\VST Plugins' || fail "the installer exited with $?"
check_installed "$moved_vst2"
run "$setup" /S || fail "the installer exited with $?"
check_installed "$moved_vst2"
[[ ! -e "$default_vst2" ]] || fail "without /VST2DIR the remembered folder was not used"

step "a relative VST 2 folder is refused"
run "$setup" /S '/VST2DIR=plugins'
code=$?
((code == 2)) || fail "a relative /VST2DIR exited with $code, not 2"
check_installed "$moved_vst2"

step "silent uninstall"
run "$uninstaller" /S || fail "the uninstaller exited with $?"
for key in "$uninstall_key" "$settings_key"; do
  ! reg_key_exists "$key" || fail "the registry key $key is still there"
done
after=$(snapshot)
left=$(diff <(echo "$before") <(echo "$after"))
[[ -z "$left" ]] || fail "the uninstall left the prefix changed:
$left"

step "an install without the VST 2.4 module, and its uninstall"
run "$setup" /S /NOVST2 || fail "the installer exited with $?"
check_installed ""
[[ ! -e "$default_vst2" && ! -e "$moved_vst2" ]] || fail "/NOVST2 installed a VST 2 folder"
[[ -z "$(reg_value "$settings_key\\Vocal Strips" Vst2Dir)" ]] || fail "/NOVST2 remembered a VST 2 folder"
run "$uninstaller" /S || fail "the uninstaller exited with $?"
after=$(snapshot)
left=$(diff <(echo "$before") <(echo "$after"))
[[ -z "$left" ]] || fail "the uninstall left the prefix changed:
$left"

if ((failed)); then exit 1; fi
echo "OK: $(basename "$setup") and $(basename "$zip")"
