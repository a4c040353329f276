#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and times the element
# tree: bubbling and tunnelling RaiseEvent on a 32-level route (class handlers
# on three type levels, two instance handlers per element), Zeichne of 10,001
# visuals whose drawings are valid, the frame after one InvalidateVisual,
# AutomationBeobachtung.Geaendert without and with an automation client;
# measure and arrange of 10,001 framework elements in full and after one
# leaf's Width changed, a theme change over 1,000 elements (10 setters and 2
# triggers each), TryFindResource 64 levels deep through 16 merged levels, one
# trigger condition flipping and a theme style applied again unchanged. No
# peer exists, so it prints figures only, one line each, with the
# allocations per call.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
# zahlen <benchmark> [args]: one line per benchmark with the allocations per
# call; "Zeichne" adds its time per visual, "LaufUndTakt" its time per run
# and tick.
zahlen() {
  local bench=$1
  shift
  baue_bench "$bench"
  "$BUILD/bench/$bench" --benchmark_min_time=0.5 --benchmark_format=csv "$@" 2>/dev/null \
    | awk -F, '
      NR == 1 { for (i = 1; i <= NF; ++i) spalte[$i] = i; next }
      {
        name = $1; gsub(/"/, "", name)
        zeile = sprintf("%-24s %10.1f %s", name, $spalte["real_time"], $spalte["time_unit"])
        if (name == "Zeichne") zeile = zeile sprintf(" (%.1f ns/Visual)", $spalte["real_time"] * ($spalte["time_unit"] == "ms" ? 1e6 : 1) / 10001)
        if (name == "LaufUndTakt") zeile = zeile sprintf(" (%.1f ns je Lauf und Takt)", $spalte["\"ns/Lauf\""] * 1e9)
        printf "%s, %s Allokationen/Aufruf\n", zeile, $spalte["\"Allokationen\""]
      }'
}
zahlen bench_elementbaum "$@"

# The window's input and frame paths: pointer moves over 10,001 elements (hit
# test, hover change, preview and bubbling pair), an outside drag moving over
# them (hit test, drop target, drag-over pair), Tab through 1,000 tab stops,
# a frame with one ticking participant and nothing else dirty; a scroll
# viewer over a 10,000-element column, the frame after one wheel notch and a
# frame during inertia (milliseconds per frame); one move of a two-finger
# pinch.
zahlen bench_elementbaum_eingabe "$@"

# The layout elements in a 10,101-element window at 1920 x 1080: full
# layout, the first full frame, the frame after one border's background
# changed, and a steady frame with one leaf changing every frame.
zahlen bench_elementbaum_layout "$@"

# Templates and animation: 100 templated controls each running a brush and a
# thickness transition through template bindings, frame by frame (per frame
# and per run and tick); ApplyTemplate of 1,000 expanders and of 1,000 list
# rows with the theme's templates; a theme change over 1,000 templated
# controls.
zahlen bench_elementbaum_vorlagen "$@"
