#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, writes a data file of
# 100,000 generated messages, opens it as an account and exports it as a new
# data file, then converts the same file to mbox with readpst in the same
# run. Prints both times in ms and our peak memory (also for a tenth of the
# messages, to show how it grows), then "ratio <our time / readpst time>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
ANZAHL=${ZERANT_PST_NACHRICHTEN:-100000}
baue_bench bench_pst_schreiben
baue_bench bench_export

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# exportiere <count>: our time in ms; peak memory into $TMP/rss-<count>.
exportiere() {
  ZERANT_PST_ZIEL="$TMP/quelle-$1.pst" ZERANT_PST_NACHRICHTEN="$1" \
    "$BUILD/bench/bench_pst_schreiben" --benchmark_format=csv >/dev/null 2>&1
  /usr/bin/time -f "%M" -o "$TMP/rss-$1" "$BUILD/bench/bench_export" "$TMP/quelle-$1.pst" "$TMP/export-$1.pst" \
    >"$TMP/out-$1.txt"
  awk '/^export_ms/ { print $2 }' "$TMP/out-$1.txt"
}

klein=$((ANZAHL / 10))
exportiere "$klein" >/dev/null
ours=$(exportiere "$ANZAHL")

mkdir "$TMP/mbox"
sync
t0=$(date +%s%N)
readpst -q -o "$TMP/mbox" "$TMP/quelle-$ANZAHL.pst" >/dev/null 2>&1
t1=$(date +%s%N)
peer=$(( (t1 - t0) / 1000000 ))
[ "$peer" -gt 0 ] || peer=1

echo "Nachrichten: $ANZAHL"
echo "Quelle: $(stat -c %s "$TMP/quelle-$ANZAHL.pst") Bytes, Export: $(stat -c %s "$TMP/export-$ANZAHL.pst") Bytes"
for n in "$klein" "$ANZAHL"; do
  echo "zerant maxrss_kb ($n Nachrichten): $(cat "$TMP/rss-$n"), davon das geöffnete Konto" \
    "$(awk '/^konto_kb/ { print $2 }' "$TMP/out-$n.txt"), der Export darüber $(awk '/^export_kb/ { print $2 }' "$TMP/out-$n.txt")"
done
echo "zerant: $ours ms"
echo "readpst: $peer ms"
awk -v o="$ours" -v p="$peer" 'BEGIN { printf "ratio %.2f\n", o / p }'
