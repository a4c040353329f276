# A headless weston on a private socket in a private 0700 runtime folder, for
# tests and benchmarks that share one compositor. Tests that kill the
# compositor start their own (ui/hosts/linux/tests/Weston.h). Exports
# ZERANT_TEST_WAYLAND_RUNTIME and ZERANT_TEST_WAYLAND_DISPLAY; tests point
# XDG_RUNTIME_DIR and WAYLAND_DISPLAY at them themselves.

peer_start_weston() {
  command -v weston >/dev/null 2>&1 || return 0
  local run="$ZERANT_PEER_RUN/wl"
  mkdir -m 700 "$run"
  cat > "$run/weston.ini" <<INI
[core]
idle-time=0
require-input=false
[shell]
panel-position=none
background-color=0xff204060
locking=false
animation=none
startup-animation=none
INI
  env -u WAYLAND_DISPLAY -u DISPLAY XDG_RUNTIME_DIR="$run" \
    weston --backend=headless-backend.so --use-pixman --width=800 --height=600 --socket=wl-test \
    --config="$run/weston.ini" --debug --log="$run/weston.log" > "$run/weston.out" 2>&1 &
  PEER_PIDS+=($!)
  peer_wait_for weston test -S "$run/wl-test" || return 1
  export ZERANT_TEST_WAYLAND_RUNTIME="$run" ZERANT_TEST_WAYLAND_DISPLAY=wl-test
}

PEER_STARTERS+=(peer_start_weston)
