#!/usr/bin/env bash
# The X11 clipboard as another client reads it: xclip -o fetching 256 KiB
# of text, 200 times, from our connection and from xclip -i, each on the
# same Xvfb of its own. The last line printed is "ratio <ours/xclip>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_ablage_x11

RUN=$(mktemp -d /tmp/zab.XXXXXX)
XPID=""
UPID=""
aufraeumen() {
  [ -n "$UPID" ] && kill "$UPID" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null && wait "$XPID" 2>/dev/null
  rm -rf "$RUN"
}
trap aufraeumen EXIT
Xvfb -nolisten tcp -noreset -displayfd 3 3> "$RUN/display" 2> /dev/null &
XPID=$!
for _ in $(seq 100); do [ -s "$RUN/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$RUN/display")"
N=200

lies_ms() {   # the time of N reads in ms; checks the size of each
  local t0 t1 n
  t0=$(date +%s%N)
  for _ in $(seq "$N"); do
    n=$(xclip -o -selection clipboard | wc -c)
    [ "$n" -eq 262144 ] || { echo "xclip -o las $n Bytes" >&2; exit 1; }
  done
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}

mkfifo "$RUN/ein"
"$BUILD/bench/bench_ablage_x11" < "$RUN/ein" > "$RUN/bereit" &
UPID=$!
exec 4> "$RUN/ein"
for _ in $(seq 100); do grep -q BEREIT "$RUN/bereit" 2>/dev/null && break; sleep 0.05; done
UNS=$(lies_ms)
exec 4>&-
wait "$UPID" 2>/dev/null || true
UPID=""

python3 -c 'import sys; sys.stdout.write("".join(("\n" if i % 64 == 0 else "x") for i in range(262144)))' > "$RUN/text"
# It serves exactly the N reads, then leaves on its own.
xclip -i -loops "$N" -selection clipboard "$RUN/text"
sleep 0.2
PEER=$(lies_ms)

echo "zerant: $UNS ms für $N Lesungen zu 256 KiB"
echo "xclip -i: $PEER ms für $N Lesungen zu 256 KiB"
awk -v o="$UNS" -v p="$PEER" 'BEGIN { printf "ratio %.2f\n", o / p }'
