#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and decodes generated
# photographs and screenshots of 1 to 12 megapixels in one run: JPEG with us
# and libjpeg-turbo, PNG with us, libpng and libspng. Prints the best of five
# runs per image and decoder in milliseconds and megapixels per second, and
# our time divided by the peer's; last "ratio" with the geometric mean of
# those quotients.
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_bilder
CSV=$(mktemp)
trap 'rm -f "$CSV"' EXIT
"$BUILD/bench/bench_bilder" --benchmark_min_time=0.3 --benchmark_repetitions=5 \
  --benchmark_format=csv "$@" >"$CSV" 2>/dev/null
python3 - "$CSV" <<'PY'
import csv, sys
with open(sys.argv[1]) as f:
    zeilen = list(csv.reader(f))
kopf = next(i for i, z in enumerate(zeilen) if z and z[0] == "name")
spalte = {n: i for i, n in enumerate(zeilen[kopf])}
best = {}
for z in zeilen[kopf + 1:]:
    name = z[0]
    if name.endswith(("_mean", "_median", "_stddev", "_cv")) or not z[spalte["cpu_time"]]:
        continue
    art, bild, wer = name.split("/")[:3]
    zeit, mps = float(z[spalte["cpu_time"]]), float(z[spalte["MP/s"]])
    if (art, bild, wer) not in best or zeit < best[(art, bild, wer)][0]:
        best[(art, bild, wer)] = (zeit, mps)
print(f"{'Bild':<22}{'Decoder':<16}{'ms':>9}{'MP/s':>9}{'uns/peer':>10}")
for (art, bild, wer), (zeit, mps) in sorted(best.items(), key=lambda kv: (kv[0][0], kv[0][1], kv[0][2] != "uns", kv[0][2])):
    uns = best.get((art, bild, "uns"), (float("nan"),))[0]
    verhaeltnis = "" if wer == "uns" else f"{uns / zeit:.2f}"
    print(f"{art + '/' + bild:<22}{wer:<16}{zeit:>9.2f}{mps:>9.1f}{verhaeltnis:>10}")
import math
quotienten = [best[(a, b, "uns")][0] / z for (a, b, w), (z, _) in best.items() if w != "uns" and (a, b, "uns") in best]
if quotienten:
    print(f"ratio {math.exp(sum(map(math.log, quotienten)) / len(quotienten)):.2f}")
PY
