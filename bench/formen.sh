#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and shapes paragraphs
# of iso-codes names in German (DejaVu Sans, Noto Sans), Arabic (Noto Sans
# Arabic), Hindi (Noto Sans Devanagari), Bengali (Noto Sans Bengali), Thai
# (Noto Sans Thai) and Chinese (Noto Sans CJK SC) with
# TextShaper.ShapeVisual, uncached, against HarfBuzz's hb_shape with the same
# features, direction and script; then the words through Formungsspeicher.
# The last line printed is "ratio <ours/harfbuzz>" over the uncached totals
# of CPU time, each the median of five repetitions, so neither the other
# work on a loaded machine nor one slow round decides it.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_formen
texte=$(mktemp -d)
trap 'rm -rf "$texte"' EXIT
/usr/bin/python3 "$ROOT/bench/formen_texte.py" "$texte" de ar hi bn th zh_CN
"$BUILD/bench/bench_formen" "$texte" --benchmark_min_time=0.5 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true "$@"
