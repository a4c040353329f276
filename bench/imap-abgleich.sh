#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, starts the IMAP test
# server of tools/peers/imap.sh and fills one account with 10,000 messages of
# 2 to 50 KB (a fifth with attachments) in INBOX and four folders. Then one
# synchronisation into a fresh account with ours (bench_imap_abgleich:
# ImapKonto::Oeffne, login, LaufeAsync, logout, close) and with mbsync (isync,
# installed when missing) into a fresh Maildir, and both again over the
# unchanged messages. Prints the four times, the state-file bytes our initial
# sync wrote (counted in a second, untimed run under strace), the data file's
# size, the re-sync's ratio and last "ratio <our initial sync / mbsync's>".
# Also the mark-read with 100,000 UIDs in the state.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
ANZAHL=${ZERANT_BENCH_IMAP_ANZAHL:-10000}
baue_bench bench_imap_abgleich
B="$BUILD/bench/bench_imap_abgleich"
command -v mbsync >/dev/null || { apt-get install -y isync >/dev/null; }

starte_peer peer_start_imap
export SSL_CERT_FILE=$ZERANT_TEST_IMAP_CA

t0=$(date +%s)
/usr/bin/python3 "$ROOT/bench/imap-abgleich.py" "$ANZAHL"
echo "Nachrichten: $ANZAHL (eingefüllt in $(( $(date +%s) - t0 )) s)"

ms() { echo $(( ($2 - $1) / 1000000 )); }
T="$PEER_RUN/bench"
mkdir -p "$T/mbsync"
cat >"$T/mbsyncrc" <<CONF
IMAPAccount bench
Host localhost
Port $ZERANT_TEST_IMAP_PORT
User $ZERANT_TEST_IMAP_USER
Pass $ZERANT_TEST_IMAP_PASSWORD
SSLType IMAPS
CertificateFile $ZERANT_TEST_IMAP_CA

IMAPStore fern
Account bench

MaildirStore nah
Path $T/mbsync/
Inbox $T/mbsync/INBOX
SubFolders Verbatim

Channel bench
Far :fern:
Near :nah:
Patterns *
Sync Pull
Create Near
SyncState *
CONF

konto() { "$B" abgleich "$1" "$ZERANT_TEST_IMAP_PORT" "$ZERANT_TEST_IMAP_USER" "$ZERANT_TEST_IMAP_PASSWORD"; }
sync; a=$(date +%s%N); konto "$T/konto.pst" >"$T/erst.txt"; b=$(date +%s%N)
sync; c=$(date +%s%N); konto "$T/konto.pst" >"$T/wieder.txt"; d=$(date +%s%N)
sync; e=$(date +%s%N); mbsync -q -c "$T/mbsyncrc" -a; f=$(date +%s%N)
sync; g=$(date +%s%N); mbsync -q -c "$T/mbsyncrc" -a; h=$(date +%s%N)
unser=$(ms "$a" "$b"); unserWieder=$(ms "$c" "$d"); mb=$(ms "$e" "$f"); mbWieder=$(ms "$g" "$h")

# The bytes written to the state file over an initial sync, from the write calls.
strace -f -qq -y -e trace=write -o "$T/strace.txt" "$B" abgleich "$T/gezaehlt.pst" "$ZERANT_TEST_IMAP_PORT" \
  "$ZERANT_TEST_IMAP_USER" "$ZERANT_TEST_IMAP_PASSWORD" >/dev/null
zustand=$(awk '/\.imap\.json\.neu>/ { n += $NF } END { print n + 0 }' "$T/strace.txt")

echo "neu: $(awk '$1 == "neu" { print $2 }' "$T/erst.txt")"
echo "zerant Erstabgleich: $unser ms"
echo "zerant Wiederabgleich: $unserWieder ms ($(awk '$1 == "phasen" { $1 = ""; print substr($0, 2) }' "$T/wieder.txt"))"
echo "mbsync Erstabgleich: $mb ms"
echo "mbsync Wiederabgleich: $mbWieder ms"
echo "Zustandsdatei geschrieben: $zustand Bytes (Datei am Ende $(awk '$1 == "zustand_bytes" { print $2 }' "$T/erst.txt") Bytes)"
echo "Datendatei: $(stat -c %s "$T/konto.pst") Bytes, Maildir: $(du -sb "$T/mbsync" | cut -f1) Bytes"
"$B" markiere "$T" 100000
awk -v o="$unserWieder" -v p="$mbWieder" 'BEGIN { printf "ratio Wiederabgleich %.2f\n", o / (p > 0 ? p : 1) }'
awk -v o="$unser" -v p="$mb" 'BEGIN { printf "ratio %.2f\n", o / (p > 0 ? p : 1) }'
