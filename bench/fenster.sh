#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and times windows on
# the headless host: a focus move between two buttons of a window with 1,000
# to 100,000 elements (two default-button walks per move), the close of an
# owner with 10 to 1,000 shown owned windows, and a message box from
# ZeigeAsync to its first frame. No peer exists; the last line is
# "ratio <ns per element at 100,000 / at 1,000>", which should stay at most
# 1.3.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_fenster
exec "$BUILD/bench/bench_fenster" --benchmark_min_time=0.5 "$@"
