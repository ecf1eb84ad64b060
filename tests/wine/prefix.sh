# Sourced by the test scripts that run Windows programs (bash), after a display is up.
#   prepare_wine_prefix DIR  a fresh, quiet 64-bit prefix in DIR; exports WINEPREFIX and the
#                            Wine settings every run uses.
#   stop_wine DIR            ends the prefix's wineserver (and every program still in it).
prepare_wine_prefix() {
  export WINEPREFIX="$1" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine wineboot -i </dev/null >/dev/null 2>&1
  # Without a window manager, destroying a managed top-level window stalls for two seconds.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
  wineserver -w
}

stop_wine() {
  WINEPREFIX="$1" wineserver -k >/dev/null 2>&1 || true
}
