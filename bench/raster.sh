#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and renders four
# scenes at 1920 x 1080 with our rasterizer and with cairo's image backend in
# the same run: a user-interface frame (rounded buttons with gradient, border
# and label over a background), 500 filled and stroked vector shapes, a
# full-surface image drawn 1:1 and a 1024 x 768 gradient scene (linear and
# radial gradients, a clip and an opacity layer), the runs of both sides interleaved so that
# both see the same machine load. Prints per scene the median times in ms (wall
# and CPU) of both sides, the allocations per steady frame of both, and
# "ratio <scene> <ours / cairo>" by wall time and by CPU time, and last
# "ratio <worst of the scenes by wall time>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_graphics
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
      n = split("UI-Rahmen Vektorszene Bildkopie Verlaufsszene", titel, " ")
      for (s = 0; s < n; ++s) {
        printf "%-12s zerant %8.3f ms (CPU %8.3f, %s Allokationen/Bild)  cairo %8.3f ms (CPU %8.3f, %s Allokationen/Bild)\n",
          titel[s + 1], wand["Unsere", s], cpu["Unsere", s], allok["Unsere", s], wand["Cairo", s], cpu["Cairo", s], allok["Cairo", s]
      }
      schlimmste = 0
      for (s = 0; s < n; ++s) {
        r = wand["Unsere", s] / wand["Cairo", s]
        if (r > schlimmste) schlimmste = r
        printf "ratio %s %.3f (CPU %.3f)\n", titel[s + 1], r, cpu["Unsere", s] / cpu["Cairo", s]
      }
      printf "ratio %.3f\n", schlimmste
    }'
