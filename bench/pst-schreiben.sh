#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, writes 100,000
# generated messages into a new data file, then copies the finished file with
# cp in the same run. Prints our figures, both times in ms, then
# "ratio <our write time / cp time>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
ANZAHL=${ZERANT_PST_NACHRICHTEN:-100000}
baue_bench bench_pst_schreiben

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
ZIEL="$TMP/bench.pst"

ZERANT_PST_ZIEL="$ZIEL" ZERANT_PST_NACHRICHTEN="$ANZAHL" /usr/bin/time -f "maxrss_kb %M" \
  "$BUILD/bench/bench_pst_schreiben" --benchmark_format=csv >"$TMP/out.csv" 2>"$TMP/time.txt"
ours=$(awk -F, '/Schreiben/ { print $3 }' "$TMP/out.csv")
cpms=$(cp_ms "$ZIEL" "$TMP/kopie.pst")

echo "Nachrichten: $ANZAHL"
echo "Datei: $(stat -c %s "$ZIEL") Bytes"
grep -A1 '^name' "$TMP/out.csv" | awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) h[i] = $i; next }
  { for (i = 11; i <= NF; i++) if ($i != "") printf "%s: %s\n", h[i], $i }' | tr -d '"'
cat "$TMP/time.txt" | grep maxrss
vergleiche_mit_cp "$ours" "$cpms"
