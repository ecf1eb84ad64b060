#!/usr/bin/env bash
# Validates every .ttl file of the given LV2 bundles against the LV2 schemas that lv2-dev installs
# (lv2_validate runs sord_validate with them).
#   validate-ttl.sh BUNDLE...
set -uo pipefail
files=()
for bundle in "$@"; do
  shopt -s nullglob
  found=("$bundle"/*.ttl)
  shopt -u nullglob
  if ((${#found[@]} == 0)); then
    echo "FAIL: no .ttl files in $bundle" >&2
    exit 1
  fi
  files+=("${found[@]}")
done
lv2_validate "${files[@]}"
