#!/usr/bin/env bash
# Checks what a built OrvikVocal module shows the loader.
#   check-module-exports.sh so  OrvikVocal.so   exactly VSTPluginMain and main_plugin are exported,
#                                               and besides the C and C++ runtimes only libX11 and
#                                               libcairo are linked
#   check-module-exports.sh dll OrvikVocal.dll  the same two, by ordinals 1 and 2, and only
#                                               Windows system DLLs are imported
#   check-module-exports.sh vst3-so|vst3-dll BINARY
#                                               the same for the binary inside OrvikVocal.vst3,
#                                               which exports GetPluginFactory and the platform's
#                                               load and unload calls (ModuleEntry and ModuleExit;
#                                               InitDll and ExitDll, by ordinals 1 to 3)
set -uo pipefail

if (($# != 2)); then
  echo "usage: $0 so|dll|vst3-so|vst3-dll MODULE" >&2
  exit 2
fi
kind=$1
module=$2
if [[ ! -f "$module" ]]; then
  echo "FAIL: $module does not exist" >&2
  exit 1
fi

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

case "$kind" in
  so) expected="VSTPluginMain main_plugin " ;;
  dll) expected="1:VSTPluginMain 2:main_plugin " ;;
  vst3-so) expected="GetPluginFactory ModuleEntry ModuleExit " ;;
  vst3-dll) expected="1:GetPluginFactory 2:InitDll 3:ExitDll " ;;
esac

case "$kind" in
  so|vst3-so)
    exports=$(nm -D --defined-only "$module" | awk 'NF == 3 { print $3 }' | sort | tr '\n' ' ')
    [[ "$exports" == "$expected" ]] || fail "exports are '$exports'"

    # The sanitizer runtimes come with the sanitizer builds only.
    runtime='^(libc|libm|libstdc\+\+|libgcc_s|ld-linux-x86-64|libasan|libubsan|libtsan)\.so\.[0-9]+$'
    desktop='^(libX11\.so\.6|libcairo\.so\.2)$'
    needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    while read -r lib; do
      [[ -z "$lib" ]] && continue
      [[ "$lib" =~ $runtime || "$lib" =~ $desktop ]] || fail "links $lib: besides the C and C++ runtimes only libX11 and libcairo may be linked"
    done <<<"$needed"
    ;;
  dll|vst3-dll)
    objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
    dump=$("$objdump" -p "$module") || { echo "FAIL: $objdump could not read $module" >&2; exit 1; }

    # "[Ordinal/Name Pointer] Table" rows are "[n] name", n being the ordinal minus the base.
    base=$(sed -n 's/.*Export Address Table -- Ordinal Base \([0-9]*\).*/\1/p' <<<"$dump")
    exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
                   on && /^[[:space:]]*$/ { on = 0 }
                   on { gsub(/[][]/, " "); print $1, $2 }' <<<"$dump" |
              while read -r n name; do echo "$((n + base)):$name"; done | sort | tr '\n' ' ')
    [[ "$exports" == "$expected" ]] || fail "exports (ordinal:name) are '$exports'"

    system_dlls='^(kernel32|user32|gdi32|msvcrt|ucrtbase|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|uxtheme|dwmapi|msimg32|winmm|shlwapi|imm32|version|api-ms-win-.*)\.dll$'
    imports=$(sed -n 's/.*DLL Name: *//p' <<<"$dump" | tr -d '\r')
    [[ -n "$imports" ]] || fail "no import table found"
    while read -r dll; do
      [[ -z "$dll" ]] && continue
      lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
      [[ "$lower" =~ $system_dlls ]] || fail "imports $dll, which is not a Windows system DLL"
    done <<<"$imports"
    ;;
  *)
    echo "unknown kind '$kind'" >&2
    exit 2
    ;;
esac

if ((failed)); then exit 1; fi
echo "OK: $module"
