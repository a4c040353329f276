#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, starts a private
# dbus-daemon and an echo service written with sd-bus on it, and times our
# bus connection against sd-bus as its clients (bench/bench_dbus_verbindung.cpp);
# the last line printed is "ratio <ours / sd-bus>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
source "$ROOT/tools/deps.sh"
zerant_install_packages libsystemd-dev dbus-daemon
baue_bench bench_dbus_verbindung
cmake --build "$BUILD" --target bench_dbus_echo >/dev/null

LAUF=$(mktemp -d /tmp/zd.XXXXXX)
PIDS=()
aufraeumen() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$LAUF"
}
trap aufraeumen EXIT
cat > "$LAUF/bus.conf" <<CONF
<busconfig><type>session</type><listen>unix:path=$LAUF/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
dbus-daemon --config-file="$LAUF/bus.conf" --nofork --nopidfile >"$LAUF/dbus.log" 2>&1 &
PIDS+=($!)
ADRESSE="unix:path=$LAUF/bus"
for _ in $(seq 100); do busctl --address="$ADRESSE" status org.freedesktop.DBus >/dev/null 2>&1 && break; sleep 0.1; done
"$BUILD/bench/bench_dbus_echo" "$ADRESSE" &
PIDS+=($!)
for _ in $(seq 100); do busctl --address="$ADRESSE" status t.Echo >/dev/null 2>&1 && break; sleep 0.1; done
"$BUILD/bench/bench_dbus_verbindung" "$ADRESSE"
