#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs a tree view
# in an 800 x 600 headless window against Qt 6's QTreeView (platform
# offscreen, uniform row heights, the same tree and font): expand and
# collapse of a node with 100,000 children, each until the next frame; a
# rebuild of 1,000,000 rows; a check toggle of a 100,000-node subtree; the
# heap per row at 10^4, 10^5 and 10^6 rows, which should stay flat. The last
# line is "ratio <our expand plus collapse / Qt's>", which should be at most
# 0.7. The 50,000,000-row cap needs gigabytes and is not run here.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_baum
exec "$BUILD/bench/bench_baum" "$@"
