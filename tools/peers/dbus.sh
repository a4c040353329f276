# A private session bus with a real Secret Service on it. The bus has its own
# configuration, so nothing on the machine is auto-activated behind the tests'
# back; the keyring is unlocked with a test password on standard input. Only
# ZERANT_TEST_DBUS_ADDRESS is exported: tests point DBUS_SESSION_BUS_ADDRESS
# at it themselves.

peer_start_dbus() {
  local run="$ZERANT_PEER_RUN/bus"
  mkdir -p "$run/services" "$run/home" "$run/data"
  mkdir -m 700 "$run/runtime"
  cat > "$run/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$run/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$run/services</servicedir>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
  dbus-daemon --config-file="$run/bus.conf" --nofork --nopidfile > "$run/dbus.log" 2>&1 &
  PEER_PIDS+=($!)
  local address="unix:path=$run/bus"
  peer_wait_for dbus busctl --address="$address" status org.freedesktop.DBus || return 1

  printf 'zerant-test' | env DBUS_SESSION_BUS_ADDRESS="$address" XDG_RUNTIME_DIR="$run/runtime" \
    HOME="$run/home" XDG_DATA_HOME="$run/data" \
    gnome-keyring-daemon --foreground --unlock --components=secrets > "$run/gkd.log" 2>&1 &
  PEER_PIDS+=($!)
  peer_wait_for keyring busctl --address="$address" status org.freedesktop.secrets || return 1
  export ZERANT_TEST_DBUS_ADDRESS="$address"
}

PEER_STARTERS+=(peer_start_dbus)
