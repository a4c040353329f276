#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and measures the
# mail client from start to its main window's first frame: in process on the
# headless host with the sample mailbox, one account of 100,000 messages and
# ten accounts; then the program itself headless with the sample mailbox,
# start to exit (first frame and start-up work included). No peer: flat
# figures; the goal for the sample mailbox is below 500 ms.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_start
cmake --build "$BUILD" --target zerant-mail >/dev/null
"$BUILD/bench/bench_start"

heim=$(mktemp -d)
trap 'rm -rf "$heim"' EXIT
laeufe=()
for _ in 1 2 3 4 5; do
  t0=$(date +%s%N)
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$heim" ZERANT_UI_HOST=headless NO_AT_BRIDGE=1 \
    dbus-run-session -- "$BUILD/app/zerant-mail" >/dev/null 2>&1
  t1=$(date +%s%N)
  laeufe+=($(( (t1 - t0) / 1000000 )))
done
median=$(printf '%s\n' "${laeufe[@]}" | sort -n | sed -n 3p)
echo "Programm, headless, Beispielpostfach: $median ms von Start bis Ende"
