#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and, on one headless
# weston of its own, measures the CPU time per presented frame of a moving
# ball redrawn only where it changes (800x600 and 1600x1200), against
# weston-simple-damage --use-damage-buffer at the same size over five
# seconds (its frames counted at the pace the compositor gave our frames,
# since both wait for the same frame callbacks), and the CPU of an idle
# window. The last line printed is "ratio <ours/peer>" over both sizes.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_wayland

RUN=$(mktemp -d /tmp/zwb.XXXXXX)
chmod 700 "$RUN"
WPID=""
aufraeumen() {
  [ -n "$WPID" ] && kill "$WPID" 2>/dev/null && wait "$WPID" 2>/dev/null
  rm -rf "$RUN"
}
trap aufraeumen EXIT
printf '[core]\nidle-time=0\nrequire-input=false\n[shell]\npanel-position=none\nanimation=none\nstartup-animation=none\n' \
  > "$RUN/weston.ini"
env -u DISPLAY XDG_RUNTIME_DIR="$RUN" weston --backend=headless-backend.so --use-pixman --width=1920 --height=1280 \
  --socket=wl-bench --config="$RUN/weston.ini" > "$RUN/weston.out" 2>&1 &
WPID=$!
for _ in $(seq 100); do [ -S "$RUN/wl-bench" ] && break; sleep 0.1; done
export XDG_RUNTIME_DIR="$RUN" WAYLAND_DISPLAY=wl-bench

"$BUILD/bench/bench_wayland" --benchmark_format=csv "$@" > "$RUN/ours.csv" 2>/dev/null

TAKT=$(getconf CLK_TCK)
peer_us() {   # <width> <height>: CPU microseconds of the peer in five seconds
  weston-simple-damage --width="$1" --height="$2" --scale=1 --use-damage-buffer > /dev/null 2>&1 &
  local p=$!
  sleep 5
  local ticks
  ticks=$(awk '{ print $14 + $15 }' "/proc/$p/stat")
  kill "$p"; wait "$p" 2>/dev/null || true
  awk -v t="$ticks" -v hz="$TAKT" 'BEGIN { printf "%.1f", t / hz * 1e6 }'
}
P1=$(peer_us 800 600)
P2=$(peer_us 1600 1200)

python3 - "$RUN/ours.csv" "$P1" "$P2" <<'PY'
import csv, math, sys
zeilen = list(csv.reader(open(sys.argv[1])))
kopf = next(i for i, z in enumerate(zeilen) if z and z[0] == "name")
spalte = {n: i for i, n in enumerate(zeilen[kopf])}
def wert(praefix, feld):
    return next(float(z[spalte[feld]]) for z in zeilen[kopf + 1:] if z and z[0].startswith(praefix))
quoten = []
for name, gesamt in (("Ball/800/600", float(sys.argv[2])), ("Ball/1600/1200", float(sys.argv[3]))):
    o = wert(name, "cpu_time")
    p = gesamt / (5e6 / wert(name, "real_time"))
    print(f"{name}: zerant {o:.1f} us CPU/Bild, weston-simple-damage {p:.1f} us CPU/Bild")
    quoten.append(o / p)
leer = wert("Leerlauf", "cpu_time")
print(f"Leerlauf: {leer:.2f} ms CPU je Sekunde")
print(f"ratio {math.exp(sum(map(math.log, quoten)) / len(quoten)):.2f}")
PY
