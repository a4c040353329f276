#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and instances Karla and
# Inter (glyf) at ten locations each, parsing every instance, against FreeType
# setting the same design coordinates and loading every outline and advance;
# the last line printed is "ratio <ours/FreeType>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_instanzen
exec "$BUILD/bench/bench_instanzen" --benchmark_min_time=0.5 "$@"
