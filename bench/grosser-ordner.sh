#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and writes, with the
# model's writer, a data file with a folder of 100,000 messages and a
# fragmented one of about 500 MB (its first half deleted). Then, in process
# on the headless host: selecting the big folder until the list's first
# frame (median of seven), against lspst listing the file; scroll frames
# (goal: p99 under 16 ms); a Down keystroke until the next frame (within a
# frame); the compaction steps of the fragmented file (goal: each under
# 50 ms). No peer. The last line is "ratio <selecting / lspst>", goal below
# 0.3.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_grosser_ordner
command -v lspst >/dev/null || zerant_install_packages pst-utils

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
"$BUILD/bench/bench_grosser_ordner" schreibe "$T"
echo "gross.pst: $(stat -c %s "$T/gross.pst") Bytes, zerstueckelt.pst: $(stat -c %s "$T/zerstueckelt.pst") Bytes"
"$BUILD/bench/bench_grosser_ordner" miss "$T" | tee "$T/miss.txt"
laeufe=()
for _ in 1 2 3 4 5; do
  t0=$(date +%s%N)
  lspst "$T/gross.pst" >/dev/null 2>&1
  t1=$(date +%s%N)
  laeufe+=($(( (t1 - t0) / 1000000 )))
done
lspst_ms=$(printf '%s\n' "${laeufe[@]}" | sort -n | sed -n 3p)
[ "$lspst_ms" -gt 0 ] || lspst_ms=1
unser=$(awk '$1 == "waehlen" { print $2 }' "$T/miss.txt")
echo "lspst: $lspst_ms ms"
awk -v o="$unser" -v l="$lspst_ms" 'BEGIN { printf "ratio %.2f\n", o / l }'
