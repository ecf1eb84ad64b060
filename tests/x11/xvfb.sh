# Sourced by the test scripts that need a display of their own (bash).
#   start_xvfb DIR  starts a fresh Xvfb (24-bit colour, no window manager), its display number
#                   written to DIR/display; exports DISPLAY. Returns 1 when Xvfb does not start.
#   stop_xvfb       stops it again; safe to call when it never started.
xvfb_pid=""

start_xvfb() {
  local dir=$1
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$dir/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [[ -s "$dir/display" ]] && break
    sleep 0.1
  done
  [[ -s "$dir/display" ]] || return 1
  export DISPLAY=":$(head -n1 "$dir/display")"
}

stop_xvfb() {
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
