#!/usr/bin/env bash
# scripts/enable-deb-src.sh derives source entries from a deb822 debian.sources (Debian 12) or a
# classic one-line sources.list, and fails, saying why, when there is neither. Runs on made-up
# APT folders.
set -uo pipefail
script="$(dirname "${BASH_SOURCE[0]}")/../../scripts/enable-deb-src.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vocal-deb-src-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

mkdir -p "$tmp/deb822/sources.list.d" "$tmp/classic" "$tmp/none/sources.list.d"
cat >"$tmp/deb822/sources.list.d/debian.sources" <<'APT'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
APT
cat >"$tmp/classic/sources.list" <<'APT'
# the machine's mirrors
deb http://deb.debian.org/debian bookworm main contrib
  deb [arch=amd64] http://security.debian.org/debian-security bookworm-security main
#deb http://deb.debian.org/debian bookworm-backports main
APT
echo "# nothing here" >"$tmp/none/sources.list"

bash "$script" "$tmp/deb822" >/dev/null || fail "deb822: failed"
expected=$'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg'
[[ "$(cat "$tmp/deb822/sources.list.d/vocal-strips-src.sources" 2>&1)" == "$expected" ]] ||
  fail "deb822: wrote $(cat "$tmp/deb822/sources.list.d/vocal-strips-src.sources" 2>&1)"

bash "$script" "$tmp/classic" >/dev/null || fail "classic: failed"
expected=$'deb-src http://deb.debian.org/debian bookworm main contrib\ndeb-src [arch=amd64] http://security.debian.org/debian-security bookworm-security main'
[[ "$(cat "$tmp/classic/sources.list.d/vocal-strips-src.list" 2>&1)" == "$expected" ]] ||
  fail "classic: wrote $(cat "$tmp/classic/sources.list.d/vocal-strips-src.list" 2>&1)"

if out=$(bash "$script" "$tmp/none" 2>&1); then
  fail "no deb entries: succeeded"
fi
[[ "$out" == *"no Debian package entries"* ]] || fail "no deb entries: unclear message: $out"
[[ -z "$(ls -A "$tmp/none/sources.list.d")" ]] || fail "no deb entries: wrote a file anyway"
((failed)) && exit 1
echo "OK"
