#!/usr/bin/env bash
# Checks what a built OrvikVocal.clap shows the loader.
#   check-clap-module.sh so  OrvikVocal.clap   exactly clap_entry is exported (as data), and besides
#                                              the C and C++ runtimes only libX11 and libcairo are linked
#   check-clap-module.sh dll OrvikVocal.clap   exactly clap_entry is exported, and only Windows
#                                              system DLLs are imported
set -uo pipefail

if (($# != 2)); then
  echo "usage: $0 so|dll MODULE" >&2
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
  so)
    exports=$(nm -D --defined-only "$module" | awk 'NF == 3 { print $2, $3 }' | sort | tr '\n' ' ')
    [[ "$exports" == "D clap_entry " || "$exports" == "R clap_entry " ]] || fail "exports are '$exports'"

    runtime='^(libc|libm|libstdc\+\+|libgcc_s|ld-linux-x86-64|libasan|libubsan|libtsan)\.so\.[0-9]+$'
    desktop='^(libX11\.so\.6|libcairo\.so\.2)$'
    needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    while read -r lib; do
      [[ -z "$lib" ]] && continue
      [[ "$lib" =~ $runtime || "$lib" =~ $desktop ]] || fail "links $lib: besides the C and C++ runtimes only libX11 and libcairo may be linked"
    done <<<"$needed"
    ;;
  dll)
    objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
    dump=$("$objdump" -p "$module") || { echo "FAIL: $objdump could not read $module" >&2; exit 1; }
    exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
                   on && /^[[:space:]]*$/ { on = 0 }
                   on { gsub(/[][]/, " "); print $2 }' <<<"$dump" | sort | tr '\n' ' ')
    [[ "$exports" == "clap_entry " ]] || fail "exports are '$exports'"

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
