#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and measures the
# mail client from start to its main window's first frame: in process on the
# headless host with the sample mailbox, one account of 100,000 messages and
# ten accounts; then the program itself headless with the sample mailbox,
# start to exit (first frame and start-up work included); then the program
# on an Xvfb of its own with the same three mailboxes (the two others as
# data files on the command line), start until its window is visible on the
# server. No peer: flat figures; the goal for the sample mailbox is below
# 500 ms.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_start
cmake --build "$BUILD" --target zerant-mail >/dev/null
"$BUILD/bench/bench_start"

heim=$(mktemp -d)
XPID=""
aufraeumen() {
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null && wait "$XPID" 2>/dev/null
  rm -rf "$heim"
}
trap aufraeumen EXIT
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

laeufe=()
for _ in 1 2 3 4 5; do
  t0=$(date +%s%N)
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$heim" ZERANT_UI_HOST=headless NO_AT_BRIDGE=1 \
    dbus-run-session -- "$BUILD/app/zerant-mail" >/dev/null 2>&1
  t1=$(date +%s%N)
  laeufe+=($(( (t1 - t0) / 1000000 )))
done
echo "Programm, headless, Beispielpostfach: $(median "${laeufe[@]}") ms von Start bis Ende"

# The program under X11: the time until its window is mapped and visible,
# polled every 5 ms (xdotool's own --sync waits in half seconds); no
# session bus, so the keyring is away at once.
mkdir -p "$heim/dateien"
"$BUILD/bench/bench_start" dateien "$heim/dateien"
exec 3> "$heim/display"
Xvfb -nolisten tcp -noreset -screen 0 1280x800x24 -displayfd 3 2>/dev/null &
XPID=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$heim/display" ] && break; sleep 0.1; done
anzeige=":$(head -n1 "$heim/display")"
bis_sichtbar() {
  local t0 t1 pid
  rm -rf "$heim/home"
  mkdir -p "$heim/home"
  t0=$(date +%s%N)
  env -u WAYLAND_DISPLAY -u XDG_DATA_HOME -u ZERANT_UI_HOST DISPLAY="$anzeige" HOME="$heim/home" NO_AT_BRIDGE=1 \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$heim/kein-bus" "$BUILD/app/zerant-mail" "$@" >/dev/null 2>&1 &
  pid=$!
  until DISPLAY="$anzeige" xdotool search --onlyvisible --name '^Zerant\.Mail$' >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { echo "beendet ohne Fenster" >&2; return 1; }
    sleep 0.005
  done
  t1=$(date +%s%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo $(( (t1 - t0) / 1000000 ))
}
zehn=()
for i in $(seq 0 9); do zehn+=("$heim/dateien/konto$i.pst"); done
for fall in Beispielpostfach "ein Konto, 100000 Nachrichten" "zehn Konten"; do
  laeufe=()
  for _ in 1 2 3 4 5; do
    case "$fall" in
      Beispielpostfach) laeufe+=("$(bis_sichtbar)") ;;
      "ein Konto"*) laeufe+=("$(bis_sichtbar "$heim/dateien/gross.pst")") ;;
      *) laeufe+=("$(bis_sichtbar "${zehn[@]}")") ;;
    esac
  done
  echo "Programm unter Xvfb, $fall: $(median "${laeufe[@]}") ms bis das Fenster sichtbar ist"
done
