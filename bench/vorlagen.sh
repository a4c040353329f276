#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and times one frame
# of 1,000 buttons, 1,000 check boxes and 1,000 text boxes under the Fluent
# templates (made, templated, laid out and drawn into the headless surface)
# against GTK 3 doing the same offscreen under a private Xvfb; also the
# allocations per applied template and one frame of the 83 ms transition
# over 100 buttons. The last line is "ratio <ours / GTK 3's>", goal at most 0.5.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
source "$ROOT/tools/deps.sh"
zerant_install_packages xvfb
baue_bench bench_vorlagen
cmake --build "$BUILD" --target bench_vorlagen_gtk >/dev/null

LAUF=$(mktemp -d /tmp/zv.XXXXXX)
XPID=""
aufraeumen() {
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null && wait "$XPID" 2>/dev/null
  rm -rf "$LAUF"
}
trap aufraeumen EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$LAUF/anzeige" 2>"$LAUF/xvfb.log" &
XPID=$!
for _ in $(seq 100); do [ -s "$LAUF/anzeige" ] && break; sleep 0.1; done
ANZEIGE=":$(cat "$LAUF/anzeige")"

"$BUILD/bench/bench_vorlagen" "$@" | tee "$LAUF/unser"
DISPLAY=$ANZEIGE GDK_BACKEND=x11 NO_AT_BRIDGE=1 "$BUILD/bench/bench_vorlagen_gtk" | tee "$LAUF/gtk"
awk '/^ours_ms/ { u = $2 } /^gtk_ms/ { g = $2 } END { if (u > 0 && g > 0) printf "ratio %.3f\n", u / g; else exit 1 }' \
  "$LAUF/unser" "$LAUF/gtk"
