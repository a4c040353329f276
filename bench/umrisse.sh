#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs font parsing
# plus every glyph's outline against FreeType on DejaVu Sans, Noto Sans,
# Liberation Serif (glyf), Cantarell and Noto Sans CJK SC (CFF), and WOFF 2.0
# unpacking against libwoff2; the last line printed is "ratio <ours/FreeType>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_umrisse
exec "$BUILD/bench/bench_umrisse" --benchmark_min_time=0.5 "$@"
