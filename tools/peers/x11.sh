# A shared Xvfb on a display number it picks itself (-displayfd), no TCP,
# with a private XDG_RUNTIME_DIR. Only ZERANT_TEST_X11_DISPLAY is exported:
# tests point DISPLAY at it themselves. Tests that kill a server or need
# other extensions or depths start their own.

peer_start_x11() {
  local run="$ZERANT_PEER_RUN/x11"
  mkdir -p "$run"
  mkdir -m 700 "$run/runtime"
  XDG_RUNTIME_DIR="$run/runtime" Xvfb -screen 0 1280x800x24 -nolisten tcp -noreset -displayfd 3 \
    3>"$run/displayfd" > "$run/log" 2>&1 &
  PEER_PIDS+=($!)
  peer_wait_for Xvfb test -s "$run/displayfd" || return 1
  local display=":$(head -n1 "$run/displayfd")"
  peer_wait_for xdpyinfo xdpyinfo -display "$display" || return 1
  export ZERANT_TEST_X11_DISPLAY="$display"
}

PEER_STARTERS+=(peer_start_x11)
