#!/usr/bin/env bash
# Builds the static libraries JUCE needs for the Windows cross-build that Debian does not ship for
# mingw-w64 (libpng, libjpeg), from Debian's own source packages, into a cache outside the tree:
#   ${VOCAL_MINGW_PREFIX:-$HOME/.cache/vocal-strips/mingw-w64}
# cmake/mingw-w64-x86_64.cmake looks there. When the cache is already filled this does nothing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

prefix=${VOCAL_MINGW_PREFIX:-$HOME/.cache/vocal-strips/mingw-w64}
# Bump when the recipe below changes, so warm caches are rebuilt.
recipe="libpng1.6 libjpeg-turbo static x86_64-w64-mingw32 r1"
stamp="$prefix/.vocal-mingw-deps"

if [[ -f "$stamp" && "$(cat "$stamp")" == "$recipe" \
      && -f "$prefix/lib/libpng.a" && -f "$prefix/lib/libjpeg.a" ]]; then
  echo "build-mingw-deps: up to date in $prefix"
  exit 0
fi

# The prefix is replaced wholesale at the end. A folder that holds anything without our stamp
# is someone else's (a mistyped VOCAL_MINGW_PREFIX, a home directory): leave it alone.
if [[ -e "$prefix" && ! -f "$stamp" ]] && [[ ! -d "$prefix" || -n "$(ls -A "$prefix")" ]]; then
  echo "build-mingw-deps: $prefix exists and was not made by this script (no ${stamp##*/});" \
       "choose another VOCAL_MINGW_PREFIX or empty it first" >&2
  exit 1
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

# apt-get source needs deb-src entries. Derive them from the machine's own deb entries (deb822
# or a classic sources.list) so the same mirrors and suites are used; nothing is written when
# source entries already exist.
if ! grep -rqsE '^[[:space:]]*(Types:.*deb-src|deb-src[[:space:]])' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "build-mingw-deps: enabling Debian source entries"
  "${sudo_cmd[@]}" bash "$root/scripts/enable-deb-src.sh" /etc/apt
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout="${VOCAL_APT_LOCK_TIMEOUT:-900}" update -qq
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vocal-mingw-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
# apt downloads as its own unprivileged user when it can read the target folder.
chmod 755 "$work"
cd "$work"

# Fetches a source package, newest version first; a mirror may lack the newest one's files.
fetch_source() {
  local package=$1 version
  for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -r -V); do
    if apt-get source -qq "$package=$version" >/dev/null 2>&1; then
      echo "build-mingw-deps: using $package $version"
      return 0
    fi
  done
  echo "build-mingw-deps: could not fetch the source of $package" >&2
  return 1
}
fetch_source libpng1.6
fetch_source libjpeg-turbo

toolchain="$root/cmake/mingw-w64-x86_64.cmake"
# Installed under a staging root first, so an interrupted run never leaves a half-filled cache.
staging="$work/destdir"
configure_and_install() {
  local src=$1; shift
  cmake -S "$src" -B "$src/build-mingw" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >/dev/null
  cmake --build "$src/build-mingw" -j2 >/dev/null
  DESTDIR="$staging" cmake --install "$src/build-mingw" >/dev/null
}

# Neither library needs the other; keep the toolchain away from a stale cache meanwhile.
export VOCAL_MINGW_PREFIX="$work/empty"

echo "build-mingw-deps: building libjpeg-turbo"
configure_and_install "$(echo libjpeg-turbo-*/)" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF

echo "build-mingw-deps: building libpng"
# zlib comes from Debian's libz-mingw-w64-dev.
configure_and_install "$(echo libpng1.6-*/)" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON

rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
mv "$staging$prefix" "$prefix"
echo "$recipe" >"$stamp"
echo "build-mingw-deps: installed into $prefix"
