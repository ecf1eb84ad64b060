#!/usr/bin/env bash
# Qtractor's plug-in scanner, the CLAP discovery of a real Linux host, on OrvikVocal.clap: it must
# list Orvik Vocal GOLD as a stereo effect (2 audio inputs, 2 outputs, no MIDI) with its eight
# parameters and, when the module has its editor, a GUI.
#   qtractor-scan-test.sh SCANNER MODULE WITH_EDITOR(ON|OFF)
# The scanner reads one request per line ("CLAP:<absolute path>") and prints a line
#   CLAP|name|audio in:out|midi in:out|params in:out|flags|path|index|id
# for each plug-in it could open.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"

scanner=$1
module=$(realpath "$2")
with_editor=$3

if [[ ! -x "$scanner" ]]; then
  skip "no Qtractor plug-in scanner at $scanner (package qtractor, scripts/install-deps.sh)"
fi

# The scanner is a Qt program: no display is needed, nor wanted.
output=$(echo "CLAP:$module" | QT_QPA_PLATFORM=offscreen timeout 60 "$scanner" 2>&1)
status=$?
echo "$output"
((status == 0)) || { echo "FAIL: the scanner exited with $status" >&2; exit 1; }

line=$(grep '^CLAP|' <<<"$output")
[[ $(grep -c . <<<"$line") -eq 1 ]] || { echo "FAIL: expected one CLAP line" >&2; exit 1; }
IFS='|' read -r kind name audio midi params flags path _ <<<"$line"

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
[[ "$name" == "Orvik Vocal GOLD" ]] || fail "name is '$name'"
[[ "$audio" == "2:2" ]] || fail "audio channels are '$audio', not 2:2"
[[ "$midi" == "0:0" ]] || fail "MIDI ports are '$midi', not 0:0"
[[ "$params" == "8:0" ]] || fail "parameters are '$params', not 8 inputs"
[[ "$path" == "$module" ]] || fail "path is '$path'"
if [[ "$with_editor" =~ ^(ON|1|TRUE|YES)$ ]]; then
  [[ ",$flags," == *,GUI,* ]] || fail "flags '$flags' claim no GUI"
else
  [[ ",$flags," != *,GUI,* ]] || fail "flags '$flags' claim a GUI that this build does not have"
fi
((failed)) && exit 1
echo "OK: $kind $name"
