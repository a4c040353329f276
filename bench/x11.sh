#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and, on one Xvfb of
# its own (1280x800x24), measures full frames and caret rectangles through
# our X11 window (MIT-SHM and XPutImage) against cairo's Xlib backend
# painting the same image into the same window, each frame synced; prints
# x11perf's shared-memory and plain put-image rates (the server's ceiling)
# and the time to the first frame. The last line is "ratio <ours/cairo>"
# for a full frame through MIT-SHM (goal: at most 0.8).
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_x11

RUN=$(mktemp -d /tmp/zxb.XXXXXX)
XPID=""
aufraeumen() {
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null && wait "$XPID" 2>/dev/null
  rm -rf "$RUN"
}
trap aufraeumen EXIT
exec 3> "$RUN/display"
Xvfb -nolisten tcp -noreset -screen 0 1280x800x24 -displayfd 3 2> /dev/null &
XPID=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$RUN/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$RUN/display")"

"$BUILD/bench/bench_x11" --benchmark_format=csv "$@" > "$RUN/ours.csv" 2>/dev/null

echo "x11perf (Bilder je Sekunde, 500x500):"
x11perf -repeat 2 -time 2 -shmput500 -putimage500 2>/dev/null | grep -E 'trep|/sec' || true

python3 - "$RUN/ours.csv" <<'PY'
import csv, sys
zeilen = list(csv.reader(open(sys.argv[1])))
kopf = next(i for i, z in enumerate(zeilen) if z and z[0] == "name")
spalte = {n: i for i, n in enumerate(zeilen[kopf])}
def wert(name):
    z = next(z for z in zeilen[kopf + 1:] if z and z[0].startswith(name))
    return float(z[spalte["real_time"]])
for art in ("Bild", "Caret"):
    shm, put, cairo = wert(f"Unsere/{art}_Shm"), wert(f"Unsere/{art}_PutImage"), wert(f"Cairo/{art}")
    print(f"{art}: zerant MIT-SHM {shm:.1f} us, XPutImage {put:.1f} us, cairo {cairo:.1f} us")
print(f"erstes Bild: {wert('ErstesBild'):.1f} ms")
print(f"ratio {wert('Unsere/Bild_Shm') / wert('Cairo/Bild'):.2f}")
PY
