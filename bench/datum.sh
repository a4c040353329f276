#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and formats 10^6 dates
# with the calendar format against glibc's strftime in de_CH.UTF-8 (generated
# with localedef as tools/test does); the last line printed is
# "ratio <ours / strftime>", whose goal is at most 0.5.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
source "$ROOT/tools/deps.sh"
zerant_erzeuge_gebietsschemata "$ROOT/build/locales"
baue_bench bench_datum
LOCPATH="$ROOT/build/locales" exec "$BUILD/bench/bench_datum" --benchmark_min_time=0.5 "$@"
