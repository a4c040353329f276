#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and, each pass on a
# freshly loaded face, locates and decodes every Noto Color Emoji bitmap to
# premultiplied pixels and builds every DejaVu Sans outline, against FreeType
# (FT_LOAD_COLOR; FT_Outline_Decompose into the same path builder); then the
# layer lists of fontTools-built COLR fonts (version 0 against FreeType's
# layer iterator, version 1 ours alone) and the cached lookups with their
# allocations. Prints glyphs per second, the ratios, and last
# "ratio <ours / FreeType for the emoji>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_farbglyphen
SCHRIFTEN=$(mktemp -d /tmp/zerant-farbglyphen.XXXXXX)
trap 'rm -rf "$SCHRIFTEN"' EXIT
if /usr/bin/python3 -c 'import fontTools' 2>/dev/null; then
  /usr/bin/python3 "$ROOT/ui/text/fonts/tests/farbschriften_bauen.py" "$SCHRIFTEN" >/dev/null
  /usr/bin/python3 "$ROOT/ui/text/fonts/tests/colr1_bauen.py" "$SCHRIFTEN" >/dev/null
  export ZERANT_COLR0=$SCHRIFTEN/colr0.ttf ZERANT_COLR1=$SCHRIFTEN/colr1.ttf
fi
"$BUILD/bench/bench_farbglyphen" --benchmark_min_time=0.5 --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true "$@"
