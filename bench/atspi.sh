#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and, under an Xvfb
# of its own with a private session bus and the accessibility bus with its
# registry, walks a whole window of ours over pyatspi (role, name, states,
# child count, screen extents and the text of each node, one of 65,536
# characters) against the same walk of a GTK 3 window with as many buttons,
# rows and the same text in the same run; then, with a client on every
# event, an xdotool pointer sweep and typing give the snapshot update time
# per frame (p50, p99) and the signals per second. The last line is
# "ratio <our walk / GTK's walk>"; goals: below 1, update p99 under 2 ms.
# PROGRAMM names the window program's bench target, ARGUMENTE and TITEL
# what it is started with and the title of the window to walk.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
PROGRAMM=${PROGRAMM:-bench_atspi_programm}
ARGUMENTE=${ARGUMENTE:---bank 40 300}
TITEL=${TITEL:-Zerant Bank}
source "$ROOT/tools/deps.sh"
zerant_install_packages xvfb xdotool at-spi2-core python3-pyatspi gir1.2-atspi-2.0 libatk-adaptor
baue_bench "$PROGRAMM"

# The session bus and the Xvfb of the tests' peers; the accessibility bus
# launcher and its registry beside them.
source "$ROOT/tools/peers.sh"
LAUF=$(mktemp -d /tmp/zat.XXXXXX)
chmod 755 "$LAUF"
export ZERANT_PEER_RUN=$LAUF PEER_RUN=$LAUF
A11Y=
aufraeumen() {
  # The registry outlives its launcher: stopped by its own PID.
  if [ -n "$A11Y" ]; then
    PEER_PIDS+=($(busctl --address="$A11Y" call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus \
                  GetConnectionUnixProcessID s org.a11y.atspi.Registry 2>/dev/null | awk '{print $2}'))
  fi
  peers_stop
}
trap aufraeumen EXIT
peer_start_dbus
peer_start_x11
export DBUS_SESSION_BUS_ADDRESS=$ZERANT_TEST_DBUS_ADDRESS DISPLAY=$ZERANT_TEST_X11_DISPLAY
mkdir -m 700 "$LAUF/laufzeit"
export XDG_RUNTIME_DIR="$LAUF/laufzeit"
# Without a settings daemon the switch lives in the launcher alone.
GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher --launch-immediately 2>"$LAUF/atspi.log" & PEER_PIDS+=($!)
peer_wait_for a11y busctl --address="$DBUS_SESSION_BUS_ADDRESS" status org.a11y.Bus
A11Y=$(busctl --address="$DBUS_SESSION_BUS_ADDRESS" call org.a11y.Bus /org/a11y/bus org.a11y.Bus GetAddress \
       | sed 's/^s "\(.*\)"$/\1/')
busctl --address="$DBUS_SESSION_BUS_ADDRESS" set-property org.a11y.Bus /org/a11y/bus org.a11y.Status IsEnabled b true

# shellcheck disable=SC2086
ZERANT_UI_HOST=x11 ZERANT_BILDZEITEN="$LAUF/bildzeiten.txt" "$BUILD/bench/$PROGRAMM" $ARGUMENTE \
  >"$LAUF/programm.log" 2>&1 & PEER_PIDS+=($!)
BANK_LAUF=$LAUF BANK_TITEL=$TITEL PYTHONPATH="$ROOT/ui/hosts/linux/tests" /usr/bin/python3 "$ROOT/bench/atspi_leser.py"
