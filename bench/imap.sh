#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, starts the IMAP test
# server of tools/peers/imap.sh, fills one mailbox with 10,000 generated
# messages by APPEND, then fetches and parses the headers of all of them with
# our client and with Python's imaplib, one after the other in the same run.
# Prints both figures in messages per second and last
# "ratio <our time / imaplib's time>".
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZERANT_BENCH_BUILD:-$ROOT/build/bench}
ANZAHL=${ZERANT_BENCH_IMAP_ANZAHL:-10000}
cmake --preset release -B "$BUILD" -DZERANT_BENCH=ON >/dev/null
cmake --build "$BUILD" --target bench_imap >/dev/null

source "$ROOT/tools/peers.sh"
PEER_RUN=$(mktemp -d /tmp/zt.XXXXXX)
chmod 755 "$PEER_RUN"
export ZERANT_PEER_RUN=$PEER_RUN
trap peers_stop EXIT
peer_start_imap
export ZERANT_BENCH_IMAP_POSTFACH=Bench

t0=$(date +%s)
/usr/bin/python3 "$ROOT/bench/imap.py" fuellen "$ANZAHL"
echo "Nachrichten: $ANZAHL (eingefüllt in $(( $(date +%s) - t0 )) s)"

# Columns: name, iterations, real_time, cpu_time, time_unit, bytes_per_second, items_per_second.
"$BUILD/bench/bench_imap" --benchmark_min_time=2 --benchmark_format=csv "$@" >"$PEER_RUN/bench.csv" \
  2>"$PEER_RUN/bench.err" || { cat "$PEER_RUN/bench.err" >&2; exit 1; }
awk -F, '/^"?(Koepfe|LeserAusDemSpeicher)/ { gsub(/"/, "", $1);
  printf "zerant %s: %.0f msgs/s (%.1f ms je Durchgang, %.1f ms CPU)\n", $1, $7, $3, $4 }' "$PEER_RUN/bench.csv"
ours=$(awk -F, '/^"?Koepfe/ { print $7 }' "$PEER_RUN/bench.csv")
peer=$(/usr/bin/python3 "$ROOT/bench/imap.py" messen | awk '/imaplib_msgs_per_s/ { print $2 }')
echo "imaplib: $peer msgs/s"
awk -v o="$ours" -v p="$peer" 'BEGIN { printf "ratio %.2f\n", p / o }'
