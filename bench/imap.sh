#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, starts the IMAP test
# server of tools/peers/imap.sh, fills one mailbox with 10,000 generated
# messages by APPEND, then fetches and parses the headers of all of them with
# our client and with Python's imaplib, one after the other in the same run:
# UID, FLAGS, RFC822.SIZE and INTERNALDATE (what the client's header fetch
# asks for), and the header blocks as literals. Prints the figures in
# messages per second and last "ratio <our time / imaplib's time>" for the
# first.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
ANZAHL=${ZERANT_BENCH_IMAP_ANZAHL:-10000}
baue_bench bench_imap

starte_peer peer_start_imap
export ZERANT_BENCH_IMAP_POSTFACH=Bench

t0=$(date +%s)
/usr/bin/python3 "$ROOT/bench/imap.py" fuellen "$ANZAHL"
echo "Nachrichten: $ANZAHL (eingefüllt in $(( $(date +%s) - t0 )) s)"

# Two rounds, ours and imaplib's in turn, and the better figure of each: the
# machine's load changes over a run. CSV columns: name, iterations, real_time,
# cpu_time, time_unit, bytes_per_second, items_per_second.
for runde in 1 2; do
  "$BUILD/bench/bench_imap" --benchmark_min_time=2 --benchmark_format=csv "$@" >>"$PEER_RUN/bench.csv" \
    2>"$PEER_RUN/bench.err" || { cat "$PEER_RUN/bench.err" >&2; exit 1; }
  /usr/bin/python3 "$ROOT/bench/imap.py" messen >>"$PEER_RUN/imaplib.txt"
done
bester() { awk -v muster="$1" -v spalte="$2" -F"$3" '$0 ~ muster && $spalte + 0 > m { m = $spalte + 0 } END { print m }' "$4"; }
for name in Koepfe Kopfzeilen LeserAusDemSpeicher; do
  awk -F, -v n="$name" '$1 ~ "^\"?" n && $7 + 0 > m { m = $7 + 0; z = $3; c = $4 }
    END { printf "zerant %s: %.0f msgs/s (%.1f ms je Durchgang, %.1f ms CPU)\n", n, m, z, c }' "$PEER_RUN/bench.csv"
done
ours=$(bester '^"?Koepfe' 7 , "$PEER_RUN/bench.csv")
oursKopfzeilen=$(bester '^"?Kopfzeilen' 7 , "$PEER_RUN/bench.csv")
peer=$(bester '^imaplib_msgs_per_s' 2 ' ' "$PEER_RUN/imaplib.txt")
peerKopfzeilen=$(bester '^imaplib_kopfzeilen_msgs_per_s' 2 ' ' "$PEER_RUN/imaplib.txt")
echo "imaplib Koepfe: $peer msgs/s"
echo "imaplib Kopfzeilen: $peerKopfzeilen msgs/s"
awk -v o="$oursKopfzeilen" -v p="$peerKopfzeilen" 'BEGIN { printf "ratio Kopfzeilen %.2f\n", p / o }'
awk -v o="$ours" -v p="$peer" 'BEGIN { printf "ratio %.2f\n", p / o }'
