#!/usr/bin/env bash
# Every C and C++ source in the repository is laid out as its .clang-format says (the root's, or
# JUCE's layout under tolvanex/ and tests/tolvanex/). To mend: clang-format -i FILE...
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
command -v clang-format >/dev/null || skip "clang-format is not installed (scripts/install-deps.sh)"
cd "$root" || exit 1
git rev-parse --git-dir >/dev/null 2>&1 || skip "not a git checkout: no list of sources"
mapfile -t sources < <(git ls-files -- '*.c' '*.cpp' '*.h' '*.inc')
((${#sources[@]} > 0)) || { echo "FAIL: no sources listed" >&2; exit 1; }
clang-format --dry-run --Werror "${sources[@]}"
