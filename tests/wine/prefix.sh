# Sourced by the test scripts that run Windows programs (bash), after a display is up.
#   prepare_wine_prefix DIR  a fresh, quiet 64-bit prefix in DIR; exports WINEPREFIX and the
#                            Wine settings every run uses. Returns 1, with Wine's own words on
#                            stderr, when the prefix cannot be set up.
#   stop_wine DIR            ends the prefix's wineserver (and every program still in it).
prepare_wine_prefix() {
  export WINEPREFIX="$1" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  local log
  log=$(mktemp "${TMPDIR:-/tmp}/vocal-wineboot.XXXXXX")
  # Without a window manager, destroying a managed top-level window stalls for two seconds.
  if ! wine wineboot -i </dev/null >"$log" 2>&1 ||
     ! wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >>"$log" 2>&1 ||
     ! wineserver -w >>"$log" 2>&1 || [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "prepare_wine_prefix: could not set up a Wine prefix in $WINEPREFIX; Wine said:" >&2
    tail -n 40 "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

stop_wine() {
  WINEPREFIX="$1" wineserver -k >/dev/null 2>&1 || true
}
