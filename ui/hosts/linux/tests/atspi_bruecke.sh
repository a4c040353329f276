#!/bin/bash
# The accessibility bridge over the real stack: a private session bus, the
# accessibility bus launcher with its registry, an Xvfb, the bridge's test
# window on the X11 host, and pyatspi as the screen reader, with a GTK 3
# window beside it as the oracle of what AT-SPI2 means. Usage:
# atspi_bruecke.sh <Barriereprogramm>
set -euo pipefail
programm=$1
hier=$(cd "$(dirname "$0")" && pwd)
RUN=$(mktemp -d /tmp/atspi.XXXXXX)
PIDS=()
A11Y_ADDR=
wait_for() {
  local what=$1; shift
  for _ in $(seq 150); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "Zeitüberschreitung beim Warten auf $what" >&2; return 1
}
stop_all() {
  set +e
  if [ -n "$A11Y_ADDR" ]; then
    # The registry outlives its launcher: stop it by its own PID.
    rp=$(busctl --address="$A11Y_ADDR" call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus \
         GetConnectionUnixProcessID s org.a11y.atspi.Registry 2>/dev/null | awk '{print $2}')
    [ -n "$rp" ] && PIDS+=("$rp")
  fi
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[i]}" 2>/dev/null; done
  for p in "${PIDS[@]}"; do for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done; done
  rm -rf "$RUN"
}
trap stop_all EXIT

mkdir -m 700 "$RUN/runtime"
mkdir -p "$RUN/services"
export XDG_RUNTIME_DIR="$RUN/runtime"
cat > "$RUN/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$RUN/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$RUN/services</servicedir>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$RUN/bus.conf" --nofork --nopidfile > "$RUN/dbus.log" 2>&1 & PIDS+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/bus"
wait_for dbus busctl --address="$DBUS_SESSION_BUS_ADDRESS" status org.freedesktop.DBus

Xvfb -screen 0 1280x800x24 -nolisten tcp -noreset -displayfd 3 3>"$RUN/displayfd" > "$RUN/xvfb.log" 2>&1 & PIDS+=($!)
wait_for Xvfb test -s "$RUN/displayfd"
export DISPLAY=":$(head -n1 "$RUN/displayfd")"
wait_for xdpyinfo xdpyinfo -display "$DISPLAY"

# Without a settings daemon the switch lives in the launcher alone.
GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher --launch-immediately > "$RUN/atspi.log" 2>&1 & PIDS+=($!)
wait_for a11y busctl --address="$DBUS_SESSION_BUS_ADDRESS" status org.a11y.Bus
A11Y_ADDR=$(busctl --address="$DBUS_SESSION_BUS_ADDRESS" call org.a11y.Bus /org/a11y/bus org.a11y.Bus GetAddress \
            | sed 's/^s "\(.*\)"$/\1/')
busctl --address="$DBUS_SESSION_BUS_ADDRESS" set-property org.a11y.Bus /org/a11y/bus org.a11y.Status IsEnabled b true

# Everything the bridge sends on the accessibility bus, for the script to read.
dbus-monitor --address "$A11Y_ADDR" "type='signal'" > "$RUN/signale.txt" 2>&1 & PIDS+=($!)

ZERANT_UI_HOST=x11 "$programm" > "$RUN/programm.log" 2>&1 & PIDS+=($!)
programm_pid=$!
GDK_BACKEND=x11 /usr/bin/python3 "$hier/atspi_gtk_fenster.py" > "$RUN/gtk.log" 2>&1 & PIDS+=($!)

export ATSPI_RUN="$RUN" A11Y_ADDR ZERANT_PID=$programm_pid
status=0
/usr/bin/python3 "$hier/atspi_leser.py" || status=$?
if ! kill -0 "$programm_pid" 2>/dev/null; then
  echo "Das Programm lebt nicht mehr:" >&2; status=1
fi
if [ $status -ne 0 ]; then
  echo "--- Programm" >&2; tail -20 "$RUN/programm.log" >&2
  echo "--- GTK" >&2; tail -5 "$RUN/gtk.log" >&2
  echo "--- Ansagen" >&2; grep -A4 "member=Announcement" "$RUN/signale.txt" | grep string >&2 || true
fi
exit $status
