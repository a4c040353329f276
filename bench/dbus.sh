#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs the D-Bus
# codec against libdbus-1 on one accessibility-sized message; the last line
# printed is "ratio <ours/libdbus>".
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZERANT_BENCH_BUILD:-$ROOT/build/bench}
cmake --preset release -B "$BUILD" -DZERANT_BENCH=ON >/dev/null
cmake --build "$BUILD" --target bench_dbus >/dev/null
exec "$BUILD/bench/bench_dbus" --benchmark_min_time=0.5 "$@"
