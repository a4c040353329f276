#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, reads every property
# of every message and attachment of the largest fixture file and of a
# generated file of 100,000 messages (the writer's benchmark file), and times
# the two independent peer readers (pffexport, readpst, the latter also with
# -j 0) exporting the same files. Prints each time in ms and our peak memory,
# per file "ratio_<file> <ours / faster peer>", and last "ratio <ours / faster
# peer>" on the generated file. Ours reads each folder's messages on the
# threads of the pool; the time on one thread is printed too.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
DATEI=${ZERANT_PST_DATEI:-$(ls -S "$ROOT"/../shared/fixtures/pst/*.?st | head -1)}
ANZAHL=${ZERANT_PST_NACHRICHTEN:-100000}
RUNDEN=${RUNDEN:-5}
# The large file takes minutes per peer run: fewer rounds there.
RUNDEN_GROSS=${RUNDEN_GROSS:-1}
baue_bench bench_pst
baue_bench bench_pst_schreiben

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# Best of n runs, in ms; each run exports into a fresh folder in memory-backed /tmp.
bestzeit() {
  local n=$1 best="" t0 t1 ms i
  shift
  for i in $(seq "$n"); do
    rm -rf "$TMP/out" && mkdir -p "$TMP/out"
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

# miss <name> <file> <rounds>: our time and peak memory and the peers' times;
# prints them and "ratio_<name> <ours / faster peer>".
miss() {
  local name=$1 datei=$2 runden=$3 ours ours1 rss pff rp rp0
  ZERANT_PST_DATEI="$datei" /usr/bin/time -f "%M" -o "$TMP/rss" "$BUILD/bench/bench_pst" \
    --benchmark_min_time=1 --benchmark_format=csv 2>/dev/null >"$TMP/ours.csv"
  ours=$(awk -F, '/LiesAlles/ { print $3 }' "$TMP/ours.csv")
  ours1=$(awk -F, '/Nacheinander/ { print $3 }' "$TMP/ours.csv")
  rss=$(cat "$TMP/rss")
  pff=$(bestzeit "$runden" pffexport -q -t "$TMP/out/x" "$datei")
  rp=$(bestzeit "$runden" readpst -q -S -D -o "$TMP/out" "$datei")
  rp0=$(bestzeit "$runden" readpst -q -j 0 -S -D -o "$TMP/out" "$datei")
  echo "Datei: $datei ($(stat -c %s "$datei") Bytes)"
  echo "zerant: $ours ms, höchstens $rss kB (auf einem Faden: $ours1 ms)"
  echo "pffexport: $pff ms"
  echo "readpst: $rp ms"
  echo "readpst -j 0: $rp0 ms"
  awk -v n="$name" -v o="$ours" -v a="$pff" -v b="$rp" -v c="$rp0" 'BEGIN {
    m = a < b ? a : b; m = m < c ? m : c; printf "ratio_%s %.3f\n", n, o / m }' | tee -a "$TMP/ratios"
}

miss fixture "$DATEI" "$RUNDEN"

GROSS="$TMP/gross.pst"
ZERANT_PST_ZIEL="$GROSS" ZERANT_PST_NACHRICHTEN="$ANZAHL" "$BUILD/bench/bench_pst_schreiben" \
  --benchmark_filter='^Schreiben/' >/dev/null 2>&1
miss gross "$GROSS" "$RUNDEN_GROSS"

awk '/^ratio_gross/ { print "ratio " $2 }' "$TMP/ratios"
