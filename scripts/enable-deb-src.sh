#!/usr/bin/env bash
# Writes Debian source (deb-src) entries for the machine's Debian package entries, so that
# `apt-get source` works; scripts/build-mingw-deps.sh runs it (as root) when no source entries exist.
#   enable-deb-src.sh [APT_DIR]      (default /etc/apt)
# The entries take the form the machine uses: a deb822 APT_DIR/sources.list.d/debian.sources
# (Debian 12's default) gives vocal-strips-src.sources; a classic one-line APT_DIR/sources.list
# gives vocal-strips-src.list. Same mirrors, suites and components; other repositories are left
# out. Fails, saying so, when neither holds a deb entry.
set -euo pipefail
apt_dir=${1:-/etc/apt}
deb822="$apt_dir/sources.list.d/debian.sources"
classic="$apt_dir/sources.list"

if [[ -f "$deb822" ]] && grep -qE '^Types:[[:space:]]*deb[[:space:]]*$' "$deb822"; then
  out="$apt_dir/sources.list.d/vocal-strips-src.sources"
  sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$deb822" >"$out"
elif [[ -f "$classic" ]] && grep -qE '^[[:space:]]*deb[[:space:]]' "$classic"; then
  out="$apt_dir/sources.list.d/vocal-strips-src.list"
  mkdir -p "$apt_dir/sources.list.d"
  sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$classic" >"$out"
else
  echo "enable-deb-src: no Debian package entries to derive source entries from: neither $deb822" \
       "(deb822, Types: deb) nor $classic (one-line deb entries) has any; add a deb-src entry for" \
       "Debian by hand" >&2
  exit 1
fi
echo "enable-deb-src: wrote $out"
