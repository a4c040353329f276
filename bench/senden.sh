#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, starts the SMTP test
# server of tools/peers/smtp.sh (aiosmtpd, implicit TLS, saving each message)
# and writes a data file whose outbox holds 1,000 messages of realistic sizes.
# Sends that outbox with Postausgang.SendeAsync (one connection, copies
# filed) and the same 1,000 MIME messages with Python's smtplib over one
# connection, in turn, three rounds, the best of each. Ours runs twice: with
# the data file in memory (/dev/shm) and on disk, beside the peer's run
# folder. Prints the times, our share spent in the data file on disk (filing
# and removing alone, timed on a copy of the file), the ratio in memory and
# last "ratio <ours on disk / smtplib>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
ANZAHL=${ZERANT_BENCH_SENDEN_ANZAHL:-1000}
baue_bench bench_senden

starte_peer peer_start_smtp
export SSL_CERT_FILE=$ZERANT_TEST_TLS_CA
B="$BUILD/bench/bench_senden"

"$B" vorbereite "$PEER_RUN/ausgang.pst" "$PEER_RUN/mime" "$ANZAHL"
echo "Nachrichten: $ANZAHL, $(du -sb "$PEER_RUN/mime" | cut -f1) Bytes MIME, Datendatei $(stat -c %s "$PEER_RUN/ausgang.pst") Bytes"

SPEICHER=$(mktemp -d /dev/shm/zt.XXXXXX)
trap 'rm -rf "$SPEICHER"; peers_stop' EXIT
unser=""; speicher=""; ihr=""; datei=""
kleiner() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
# sende <folder of the data file>: our time for the whole outbox, in $zeit.
sende() {
  cp "$PEER_RUN/ausgang.pst" "$1/runde.pst"
  "$B" sende "$1/runde.pst" "$ZERANT_TEST_SMTP_TLS_PORT" "$ZERANT_TEST_SMTP_USER" "$ZERANT_TEST_SMTP_PASSWORD" >"$PEER_RUN/unser.txt"
  rm -f "$1/runde.pst" "$ZERANT_TEST_SMTP_OUT"/*.eml
  grep -q "^gesendet $ANZAHL\$" "$PEER_RUN/unser.txt" || { echo "nicht alles gesendet" >&2; cat "$PEER_RUN/unser.txt" >&2; exit 1; }
  zeit=$(awk '$1 == "zerant" { print $2 }' "$PEER_RUN/unser.txt")
}
for runde in 1 2 3; do
  sende "$SPEICHER"; speicher=$(kleiner "$speicher" "$zeit")
  sende "$PEER_RUN"; unser=$(kleiner "$unser" "$zeit")
  ihr=$(kleiner "$ihr" "$(/usr/bin/python3 "$ROOT/bench/senden.py" "$PEER_RUN/mime" "$ZERANT_TEST_SMTP_TLS_PORT" \
    "$ZERANT_TEST_SMTP_USER" "$ZERANT_TEST_SMTP_PASSWORD" "$ZERANT_TEST_TLS_CA" | awk '{ print $2 }')")
  cp "$PEER_RUN/ausgang.pst" "$PEER_RUN/runde.pst"
  datei=$(kleiner "$datei" "$("$B" datei "$PEER_RUN/runde.pst" | awk '{ print $2 }')")
  rm -f "$ZERANT_TEST_SMTP_OUT"/*.eml
done
echo "zerant, Datendatei im Speicher: $speicher ms"
echo "zerant, Datendatei auf Platte: $unser ms"
echo "davon Datendatei: $datei ms ($(awk -v d="$datei" -v u="$unser" 'BEGIN { printf "%.0f", 100 * d / u }') %)"
echo "smtplib: $ihr ms"
awk -v o="$speicher" -v p="$ihr" 'BEGIN { printf "im Speicher %.2f von smtplib\n", o / p }'
awk -v o="$unser" -v p="$ihr" 'BEGIN { printf "ratio %.2f\n", o / p }'
