#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and instances Karla and
# Inter (glyf) and Cantarell (CFF2) at ten locations each, parsing every
# instance, against FreeType setting the same design coordinates and loading
# every outline and advance. First how far each side raises the peak resident
# memory per font (fontTools' instancer with its time for scale, where it
# can), then the timings; the last line printed is "ratio <ours/FreeType>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_instanzen
for pfad in "/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf" \
            /usr/share/fonts/truetype/inter-vf/Inter.var.ttf \
            /usr/libexec/installed-tests/pango/fonts/Cantarell-VF.otf; do
  [ -f "$pfad" ] || continue
  for seite in zerant freetype; do
    "$BUILD/bench/bench_instanzen" --spitze=$seite "$(basename "$pfad")" 2>/dev/null
  done
  if /usr/bin/python3 -c 'import fontTools' 2>/dev/null; then
    /usr/bin/python3 "$ROOT/bench/instanzen_fonttools.py" "$pfad"
  fi
done
exec "$BUILD/bench/bench_instanzen" --benchmark_min_time=0.5 "$@"
