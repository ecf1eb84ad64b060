#!/usr/bin/env bash
# Copies finished artefacts into the dist folder and rewrites its SHA256SUMS over every file
# there, so that the sums always match the folder (the Linux and Windows builds each add theirs).
#   publish-dist.sh DIST_DIR FILE...
set -euo pipefail

if (($# < 2)); then
  echo "usage: $0 DIST_DIR FILE..." >&2
  exit 2
fi
dist=$1
shift
mkdir -p "$dist"

# Both builds may publish at once (ctest -j2): one at a time per folder.
exec 9<"$dist"
flock 9

for file in "$@"; do
  name=$(basename "$file")
  cp -f "$file" "$dist/.$name.part"
  mv -f "$dist/.$name.part" "$dist/$name"
  echo "dist: $dist/$name"
done

cd "$dist"
find . -type f ! -name SHA256SUMS ! -name '.*' -printf '%P\n' | LC_ALL=C sort |
  xargs -r -d '\n' sha256sum -- >.SHA256SUMS.part
mv -f .SHA256SUMS.part SHA256SUMS
