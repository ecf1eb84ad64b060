#!/usr/bin/env bash
# The AVX2 and AVX-512 maths units (math/BackendAvx2.cpp, compiled with -mavx2 -mfma, and
# math/BackendAvx512.cpp, with -mavx512f -mavx512dq) may define no symbol that other objects can
# link to but their kernel tables. An inline function or template used there would be a weak
# definition in AVX2 or AVX-512 code, and the linker may keep that copy for callers that run on
# any processor.
# Usage: check-avx2-exports.sh NM ENGINE_ARCHIVE
#   check-avx2-exports.sh nm build/linux/orvikvocal/engine/liborvikvocal_engine.a
#   check-avx2-exports.sh x86_64-w64-mingw32-nm --windows WINDOWS_BUILD_DIR
# With --windows, a missing Windows build tree is a skip (with CI=true a failure).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"

if (($# < 2 || $# > 3)); then
  echo "usage: $0 NM ENGINE_ARCHIVE | $0 NM --windows WINDOWS_BUILD_DIR" >&2
  exit 2
fi
nm=$1
archive=$2
if [[ "$archive" == --windows ]]; then
  if [[ ! -f "$3/CMakeCache.txt" ]]; then
    skip "no Windows build in $3 (configure and build the windows preset first)"
  fi
  archive="$3/orvikvocal/engine/liborvikvocal_engine.a"
fi
if [[ ! -f "$archive" ]]; then
  echo "FAIL: no $archive" >&2
  exit 1
fi

# nm -A prints "ARCHIVE:MEMBER:VALUE TYPE NAME" for every global symbol defined in a member.
if ! symbols=$("$nm" -A -g --defined-only "$archive"); then
  echo "FAIL: $nm could not read $archive" >&2
  exit 1
fi
# check_unit UNIT TABLE_SYMBOL: the unit's object defines TABLE_SYMBOL and nothing else allowed.
check_unit() {
  local unit=$1 table=$2 member exported
  member=$(printf '%s\n' "$symbols" | awk -F: -v u="$unit" '$2 ~ ("(^|/)" u "\\.cpp\\.o(bj)?$") { print $2; exit }')
  if [[ -z "$member" ]]; then
    echo "FAIL: $archive has no $unit object defining a symbol" >&2
    return 1
  fi

  # Allowed: the kernel table, AddressSanitizer's marker of it in the asan build, and GCC's hidden
  # pointer to the C++ exception personality routine (data, the same in every object that has
  # unwind tables).
  exported=$(printf '%s\n' "$symbols" | awk -F: -v m="$member" '$2 == m { n = split($3, f, " "); print f[n] }' |
    grep -v -x -e "$table" -e "__odr_asan\.$table" \
      -e 'DW\.ref\.__gxx_personality_v0' || true)
  if ! printf '%s\n' "$symbols" | awk -F: -v m="$member" '$2 == m' | grep -q "${table}\$"; then
    echo "FAIL: $member does not define the kernel table" >&2
    return 1
  fi
  if [[ -n "$exported" ]]; then
    echo "FAIL: $member defines more than its kernel table:"
    printf '%s\n' "$exported" | c++filt
    return 1
  fi
  echo "$member defines only its kernel table"
}

check_unit BackendAvx2 _ZN5orvik3f326detail12kAvx2KernelsE || exit 1
check_unit BackendAvx512 _ZN5orvik3f326detail14kAvx512KernelsE || exit 1
