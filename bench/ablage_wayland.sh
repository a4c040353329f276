#!/usr/bin/env bash
# wl-paste reading 4 MiB of text/html twenty times from our selection and
# from wl-copy's, on a weston of its own inside an Xvfb (headless weston has
# no seat, so no clipboard). The last line printed is "ratio <ours/peer>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_ablage_wayland

RUN=$(mktemp -d /tmp/zab.XXXXXX)
chmod 700 "$RUN"
XPID="" WPID="" SPID=""
aufraeumen() {
  for p in $SPID $WPID $XPID; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
  rm -rf "$RUN"
}
trap aufraeumen EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$RUN/display" 2> /dev/null &
XPID=$!
for _ in $(seq 100); do [ -s "$RUN/display" ] && break; sleep 0.1; done
printf '[core]\nidle-time=0\nrequire-input=false\n[shell]\npanel-position=none\nanimation=none\nstartup-animation=none\n' \
  > "$RUN/weston.ini"
DISPLAY=":$(cat "$RUN/display")" XDG_RUNTIME_DIR="$RUN" weston --backend=x11-backend.so --use-pixman \
  --width=800 --height=600 --socket=wl-bench --config="$RUN/weston.ini" > "$RUN/weston.out" 2>&1 &
WPID=$!
for _ in $(seq 100); do [ -S "$RUN/wl-bench" ] && break; sleep 0.1; done
export XDG_RUNTIME_DIR="$RUN" WAYLAND_DISPLAY=wl-bench
unset DISPLAY

head -c 3145728 /dev/urandom | base64 -w 76 > "$RUN/inhalt.html"
truncate -s 4194304 "$RUN/inhalt.html"
RUNDEN=20
lies_ms() {   # milliseconds for RUNDEN reads, each checked for its size
  local t0 t1 n
  t0=$(date +%s%N)
  for _ in $(seq "$RUNDEN"); do
    n=$(wl-paste --no-newline --type text/html | wc -c)
    [ "$n" -eq 4194304 ] || { echo "gelesen: $n Bytes" >&2; exit 1; }
  done
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}

mkfifo "$RUN/halt"
"$BUILD/bench/bench_ablage_wayland" "$RUN/inhalt.html" < "$RUN/halt" > "$RUN/server.out" &
SPID=$!
exec 4> "$RUN/halt"
for _ in $(seq 100); do grep -q bereit "$RUN/server.out" 2>/dev/null && break; sleep 0.1; done
UNS=$(lies_ms)
exec 4>&-
wait "$SPID" || true
SPID=""

wl-copy --type text/html < "$RUN/inhalt.html" 2> /dev/null
sleep 0.5
PEER=$(lies_ms)
wl-copy --clear 2> /dev/null || true

echo "zerant: $UNS ms für $RUNDEN × 4 MiB"
echo "wl-copy: $PEER ms für $RUNDEN × 4 MiB"
awk -v o="$UNS" -v p="$PEER" 'BEGIN { printf "ratio %.2f\n", o / p }'
