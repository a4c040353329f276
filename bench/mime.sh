#!/usr/bin/env bash
# Builds the release configuration with the benchmarks, runs the transfer
# decoders against OpenSSL and parses one generated corpus of 10,000 messages
# with our parser and with GMime in the same run; the last line printed is
# "ratio <our time / GMime's time>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_mime
exec "$BUILD/bench/bench_mime" --benchmark_min_time=0.5 "$@"
