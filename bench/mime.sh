#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, runs the transfer
# decoders against OpenSSL and parses one generated corpus of 10,000 messages
# with our parser and with GMime in the same run; the last line printed is
# "ratio <our time / GMime's time>".
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZERANT_BENCH_BUILD:-$ROOT/build/bench}
cmake --preset release -B "$BUILD" -DZERANT_BENCH=ON >/dev/null
cmake --build "$BUILD" --target bench_mime >/dev/null
exec "$BUILD/bench/bench_mime" --benchmark_min_time=0.5 "$@"
