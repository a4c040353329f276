#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs bench_satz:
# typesetting about 1 MB of generated newsletter mail at 800 units and
# drawing one screen of it; the last line printed is "satz_ms <ms>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3}
baue_bench bench_satz
POST=$(mktemp -d /tmp/zerant-satz-bench.XXXXXX)
trap 'rm -rf "$POST"' EXIT
/usr/bin/python3 "$ROOT/ui/controls/text/tests/html_orakel.py" erzeuge "$POST"
"$BUILD/bench/bench_satz" "$POST"/newsletter*.html
