# Sourced by the benchmark scripts: where the checkout and the build are, the
# build of one benchmark, and the timing of a plain cp to compare with.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${ZERANT_BENCH_BUILD:-$ROOT/build/bench}

# baue_bench <target>: the release configuration with the benchmarks.
baue_bench() {
  # The peer libraries every benchmark configuration finds (Qt for the list
  # and tree views, GTK 3 for the templates).
  source "$ROOT/tools/deps.sh"
  zerant_install_packages qt6-base-dev libgtk-3-dev
  cmake -S "$ROOT" --preset release -B "$BUILD" -DZERANT_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target "$1" >/dev/null
}

# cp_ms <from> <to>: prints how long cp takes with the copy synced, in ms (at
# least 1, so a ratio can divide by it). Everything is flushed before the
# clock starts; after cp only the copy is synced (coreutils sync with a file
# name: fsync of that file), as our writers and editors sync only their own
# file. A system-wide sync would also wait for other programs' dirty data.
cp_ms() {
  local t0 t1 ms
  sync
  t0=$(date +%s%N)
  cp "$1" "$2" || return
  sync "$2"
  t1=$(date +%s%N)
  ms=$(( (t1 - t0) / 1000000 ))
  [ "$ms" -gt 0 ] || ms=1
  echo "$ms"
}

# vergleiche_mit_cp <our ms> <cp ms>: the closing lines, "ratio" last.
vergleiche_mit_cp() {
  echo "zerant: $1 ms"
  echo "cp: $2 ms"
  awk -v o="$1" -v c="$2" 'BEGIN { printf "ratio %.2f\n", o / c }'
}

# starte_peer <start function of tools/peers>: that test peer alone, in a run
# folder of its own (PEER_RUN), stopped when the script exits.
starte_peer() {
  source "$ROOT/tools/peers.sh"
  PEER_RUN=$(mktemp -d /tmp/zt.XXXXXX)
  chmod 755 "$PEER_RUN"
  export ZERANT_PEER_RUN=$PEER_RUN
  trap peers_stop EXIT
  "$1"
}
