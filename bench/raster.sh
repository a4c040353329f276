#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and renders three
# scenes at 1920 x 1080 with our rasterizer and with cairo's image backend in
# the same run: a user-interface frame (rounded buttons with gradient, border
# and label over a background), 500 filled and stroked vector shapes, and a
# full-surface image drawn 1:1, the runs of both sides interleaved so that
# both see the same machine load. Prints per scene the median times in ms (wall
# and CPU) of both sides, the allocations per steady frame of both, and
# "ratio <scene> <ours / cairo>" by wall time and by CPU time.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ZERANT_BENCH_BUILD:-$ROOT/build/bench}
cmake --preset release -B "$BUILD" -DZERANT_BENCH=ON >/dev/null
cmake --build "$BUILD" --target bench_graphics >/dev/null
RUNDEN=${RUNDEN:-5}
[ "$RUNDEN" -ge 2 ] || RUNDEN=2 # medians need at least two runs
"$BUILD/bench/bench_graphics" --benchmark_filter='^(Unsere|Cairo)/' --benchmark_min_time=0.5 \
  --benchmark_repetitions="$RUNDEN" --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null \
  | awk -F, '
    /_median"?,/ {
      name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
      split(name, t, "/"); seite = t[1]; szene = t[2]
      wand[seite, szene] = $3; cpu[seite, szene] = $4
      allok[seite, szene] = $NF
    }
    END {
      split("UI-Rahmen Vektorszene Bildkopie", titel, " ")
      for (s = 0; s < 3; ++s) {
        printf "%-12s zerant %8.3f ms (CPU %8.3f, %s Allokationen/Bild)  cairo %8.3f ms (CPU %8.3f, %s Allokationen/Bild)\n",
          titel[s + 1], wand["Unsere", s], cpu["Unsere", s], allok["Unsere", s], wand["Cairo", s], cpu["Cairo", s], allok["Cairo", s]
      }
      for (s = 0; s < 3; ++s)
        printf "ratio %s %.3f (CPU %.3f)\n", titel[s + 1], wand["Unsere", s] / wand["Cairo", s], cpu["Unsere", s] / cpu["Cairo", s]
    }'
