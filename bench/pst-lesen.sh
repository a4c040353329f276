#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, reads every property
# of every message and attachment of the largest fixture file, and times the
# two independent peer readers (pffexport, readpst) exporting the same file.
# Prints each time in ms, then "ratio <ours / faster peer>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
DATEI=${ZERANT_PST_DATEI:-$(ls -S "$ROOT"/../shared/fixtures/pst/*.?st | head -1)}
RUNDEN=${RUNDEN:-5}
baue_bench bench_pst

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

ours=$(ZERANT_PST_DATEI="$DATEI" "$BUILD/bench/bench_pst" --benchmark_min_time=1 --benchmark_format=csv 2>/dev/null \
  | awk -F, '/LiesAlles/ { print $3 }')

# Best of RUNDEN runs, in ms; each run exports into a fresh folder in memory-backed /tmp.
bestzeit() {
  local best="" t0 t1 ms i
  for i in $(seq "$RUNDEN"); do
    rm -rf "$TMP/out" && mkdir -p "$TMP/out"
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
pff=$(bestzeit pffexport -q -t "$TMP/out/x" "$DATEI")
rp=$(bestzeit readpst -q -S -D -o "$TMP/out" "$DATEI")

echo "Datei: $DATEI"
echo "zerant: $ours ms"
echo "pffexport: $pff ms"
echo "readpst: $rp ms"
awk -v o="$ours" -v a="$pff" -v b="$rp" 'BEGIN {
  printf "ratio_pffexport %.3f\nratio_readpst %.3f\n", o / a, o / b
  m = a < b ? a : b; printf "ratio %.3f\n", o / m }'
