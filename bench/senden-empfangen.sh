#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, starts the IMAP test
# server of tools/peers/imap.sh and fills its account with 10,000 messages of
# 2 to 50 KB (a fifth with attachments) in INBOX and four folders, as
# bench/imap-abgleich.sh does. Then a new account over it is added through
# the main window, in process on the headless host, whose first run
# downloads everything: the run's time, the frame times and the longest
# dispatcher turn (the UI thread's stall) during it; then a second client's
# APPEND until its row shows in the inbox's list. Goals: no stall over 50 ms,
# the row within 2 s. The model's sync alone meets mbsync in
# bench/imap-abgleich.sh.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
ANZAHL=${ZERANT_BENCH_IMAP_ANZAHL:-10000}
baue_bench bench_senden_empfangen

starte_peer peer_start_imap
export SSL_CERT_FILE=$ZERANT_TEST_IMAP_CA

t0=$(date +%s)
/usr/bin/python3 "$ROOT/bench/imap-abgleich.py" "$ANZAHL"
echo "Nachrichten: $ANZAHL (eingefüllt in $(( $(date +%s) - t0 )) s)"

T="$PEER_RUN/bench"
mkdir -p "$T"
"$BUILD/bench/bench_senden_empfangen" "$ZERANT_TEST_IMAP_PORT" "$ZERANT_TEST_IMAP_USER" "$ZERANT_TEST_IMAP_PASSWORD" \
  "$T" "/usr/bin/python3 $ROOT/bench/senden-empfangen.py"
