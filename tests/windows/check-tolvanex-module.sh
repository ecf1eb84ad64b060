#!/usr/bin/env bash
# Checks what the Windows Tolvanex module shows a host and the Windows shell, from the file alone:
#   exports   exactly GetPluginFactory, InitDll and ExitDll
#   imports   Windows system DLLs only (the C and C++ runtimes and zlib, libpng and libjpeg
#             are linked statically)
#   version   the version resource: US English / Windows-1252, company, description, product,
#             versions "1.1.0" and 1.1.0.0
# Usage: check-tolvanex-module.sh WINDOWS_BUILD_DIR
# Exits 77 (skipped; with CI=true a failure) when there is no Windows build tree at all; a tree
# without the module fails.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"

if (($# != 1)); then
  echo "usage: $0 WINDOWS_BUILD_DIR" >&2
  exit 2
fi
dir=$1
if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  skip "no Windows build in $dir (configure and build the windows preset first)"
fi
module="$dir/tolvanex/Tolvanex_artefacts/Release/VST3/Tolvanex.vst3/Contents/x86_64-win/Tolvanex.vst3"
if [[ ! -f "$module" ]]; then
  echo "FAIL: $module is missing from the Windows build" >&2
  exit 1
fi

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
windres=${WINDRES:-x86_64-w64-mingw32-windres}
dump=$("$objdump" -p "$module") || { echo "FAIL: $objdump could not read $module" >&2; exit 1; }

exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
               on && /^[[:space:]]*$/ { on = 0 }
               on { gsub(/[][]/, " "); print $2 }' <<<"$dump" | sort | tr '\n' ' ')
[[ "$exports" == "ExitDll GetPluginFactory InitDll " ]] || fail "exports are '$exports'"

system_dlls='^(kernel32|user32|gdi32|msvcrt|ucrtbase|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|dxgi|imm32|shlwapi|version|wininet|winmm|ws2_32|wsock32|rpcrt4|uxtheme|dwmapi|opengl32|api-ms-win-.*)\.dll$'
imports=$(sed -n 's/.*DLL Name: *//p' <<<"$dump" | tr -d '\r')
[[ -n "$imports" ]] || fail "no import table found"
while read -r dll; do
  [[ -z "$dll" ]] && continue
  lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
  [[ "$lower" =~ $system_dlls ]] || fail "imports $dll, which is not a Windows system DLL"
done <<<"$imports"

# windres decompiles the module's resources into a resource script.
resources=$("$windres" -i "$module" -O rc 2>/dev/null) || fail "$windres could not read the resources"
expect() {
  local pattern=$1 what=$2
  grep -Eq "$pattern" <<<"$resources" || fail "version resource: $what not found"
}
expect '^[[:space:]]*FILEVERSION 1, 1, 0, 0[[:space:]]*$' "FILEVERSION 1.1.0.0"
expect '^[[:space:]]*PRODUCTVERSION 1, 1, 0, 0[[:space:]]*$' "PRODUCTVERSION 1.1.0.0"
expect '^[[:space:]]*BLOCK "040904E4"' "string table for US English / Windows-1252"
expect '^[[:space:]]*VALUE "Translation", 0x409, 1252[[:space:]]*$' "translation 0x0409 / 1252"
expect '^[[:space:]]*VALUE "CompanyName", "Zarnholt"[[:space:]]*$' "CompanyName \"Zarnholt\""
expect '^[[:space:]]*VALUE "FileDescription", "Tolvanex"[[:space:]]*$' "FileDescription \"Tolvanex\""
expect '^[[:space:]]*VALUE "FileVersion", "1.1.0"[[:space:]]*$' "FileVersion \"1.1.0\""
expect '^[[:space:]]*VALUE "ProductName", "Tolvanex"[[:space:]]*$' "ProductName \"Tolvanex\""
expect '^[[:space:]]*VALUE "ProductVersion", "1.1.0"[[:space:]]*$' "ProductVersion \"1.1.0\""

if ((failed)); then exit 1; fi
echo "OK: $module"
