#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, writes a data file of
# 100,000 messages in 200 folders with PstSchreiber, opens it as an account
# reading every subject, sender and date, and lists the same file with lspst.
# Prints both times and peak memories, the message list's build over all
# messages (unfiltered; a search matching nothing) and HtmlZuText on 1 and
# 10 MB of hostile HTML, then "ratio <ours / lspst>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
ANZAHL=${ZERANT_KONTO_NACHRICHTEN:-100000}
ORDNER=${ZERANT_KONTO_ORDNER:-200}
baue_bench bench_konto

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
DATEI="$TMP/konto.pst"
B="$BUILD/bench/bench_konto"

"$B" schreibe "$DATEI" "$ANZAHL" "$ORDNER"
echo "Nachrichten: $ANZAHL in $ORDNER Ordnern, $(stat -c %s "$DATEI") Bytes"

# One warm-up read so both sides find the file in the page cache.
cat "$DATEI" >/dev/null
/usr/bin/time -f "%e %M" -o "$TMP/unsere.txt" "$B" oeffne "$DATEI" >"$TMP/oeffne.txt"
/usr/bin/time -f "%e %M" -o "$TMP/lspst.txt" lspst "$DATEI" >"$TMP/lspst.out" 2>/dev/null
read -r u_s u_kb <"$TMP/unsere.txt"
read -r l_s l_kb <"$TMP/lspst.txt"
cat "$TMP/oeffne.txt"
echo "lspst_zeilen $(wc -l <"$TMP/lspst.out")"
"$B" liste "$DATEI"
"$B" html 1
"$B" html 10
echo "zerant: $(awk -v s="$u_s" 'BEGIN { printf "%.0f", s * 1000 }') ms, $u_kb KB"
echo "lspst: $(awk -v s="$l_s" 'BEGIN { printf "%.0f", s * 1000 }') ms, $l_kb KB"
awk -v o="$u_s" -v l="$l_s" 'BEGIN { if (l <= 0) l = 0.01; printf "ratio %.2f\n", o / l }'
