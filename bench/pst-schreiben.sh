#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, writes 100,000
# generated messages into a new data file, then copies the finished file with
# cp in the same run. Prints our figures, both times in ms, then
# "ratio <our write time / cp time>".
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZERANT_BENCH_BUILD:-$ROOT/build/bench}
ANZAHL=${ZERANT_PST_NACHRICHTEN:-100000}
cmake --preset release -B "$BUILD" -DZERANT_BENCH=ON >/dev/null
cmake --build "$BUILD" --target bench_pst_schreiben >/dev/null

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
ZIEL="$TMP/bench.pst"

ZERANT_PST_ZIEL="$ZIEL" ZERANT_PST_NACHRICHTEN="$ANZAHL" /usr/bin/time -f "maxrss_kb %M" \
  "$BUILD/bench/bench_pst_schreiben" --benchmark_format=csv >"$TMP/out.csv" 2>"$TMP/time.txt"
ours=$(awk -F, '/Schreiben/ { print $3 }' "$TMP/out.csv")
sync
t0=$(date +%s%N)
cp "$ZIEL" "$TMP/kopie.pst"
sync
t1=$(date +%s%N)
cpms=$(( (t1 - t0) / 1000000 ))
[ "$cpms" -gt 0 ] || cpms=1

echo "Nachrichten: $ANZAHL"
echo "Datei: $(stat -c %s "$ZIEL") Bytes"
grep -A1 '^name' "$TMP/out.csv" | awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) h[i] = $i; next }
  { for (i = 11; i <= NF; i++) if ($i != "") printf "%s: %s\n", h[i], $i }' | tr -d '"'
cat "$TMP/time.txt" | grep maxrss
echo "zerant: $ours ms"
echo "cp: $cpms ms"
awk -v o="$ours" -v c="$cpms" 'BEGIN { printf "ratio %.2f\n", o / c }'
