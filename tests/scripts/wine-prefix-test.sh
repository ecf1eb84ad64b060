#!/usr/bin/env bash
# tests/wine/prefix.sh: a Wine prefix that cannot be set up fails, with Wine's own words, instead
# of leaving the test to run without one. Uses stand-ins for wine and wineserver on PATH.
set -uo pipefail
prefix_sh="$(dirname "${BASH_SOURCE[0]}")/../wine/prefix.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vocal-wine-prefix-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# A stand-in wine: "wineboot" does what WINEBOOT says (ok: writes the registry; fail; silent: exits 0
# and writes nothing), every other program succeeds.
mkdir -p "$tmp/bin"
cat >"$tmp/bin/wine" <<'STANDIN'
#!/bin/sh
if [ "$1" = wineboot ]; then
  case "$WINEBOOT" in
    ok) mkdir -p "$WINEPREFIX" && : >"$WINEPREFIX/system.reg" ;;
    fail) echo "wine: could not load kernel32.dll, status c0000135" >&2; exit 1 ;;
    silent) ;;
  esac
fi
exit 0
STANDIN
printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/wineserver"
chmod +x "$tmp/bin/wine" "$tmp/bin/wineserver"

# wineboot | expected status | text the output must hold
while IFS='|' read -r wineboot expected text; do
  out=$(PATH="$tmp/bin:$PATH" WINEBOOT=$wineboot bash -c "source '$prefix_sh'; prepare_wine_prefix '$tmp/$wineboot'" 2>&1)
  status=$?
  if [[ "$expected" == 0 ]]; then
    ((status == 0)) || fail "wineboot $wineboot: exit $status, expected success: $out"
  else
    ((status != 0)) || fail "wineboot $wineboot: succeeded, expected a failure: $out"
  fi
  [[ "$out" == *"$text"* ]] || fail "wineboot $wineboot: the output lacks '$text': $out"
done <<'CASES'
ok|0|
fail|1|could not load kernel32.dll
silent|1|could not set up a Wine prefix
CASES
((failed)) && exit 1
echo "OK"
