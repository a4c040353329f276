#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs the D-Bus
# codec against libdbus-1 on one accessibility-sized message; the last line
# printed is "ratio <ours/libdbus>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_dbus
exec "$BUILD/bench/bench_dbus" --benchmark_min_time=0.5 "$@"
