#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs a list box
# of 1,000,000 text rows in an 800 x 600 headless window against Qt 6's
# QListView (platform offscreen, uniform item sizes, same rows and font):
# the frame time of PageDown, a wheel step, a random jump and
# BringIndexIntoView, fixed and measured heights; heap bytes per realized
# row; the heap after scrolling 10^3, 10^6 and 10^7 rows, which should stay
# within 64 KiB. The last line is "ratio <our PageDown frame / Qt's>", which
# should be at most 0.7.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_liste
exec "$BUILD/bench/bench_liste" "$@"
