#!/usr/bin/env bash
# Builds the release configuration with the benchmarks; times one small
# transaction (one message node given new blocks, synced commit) on files of
# 1,000, 10,000 and 100,000 messages, then compacts files with about 30 %
# free space (scattered, and at the front). The file with free space at the
# front is then compacted and copied with cp in turns (ZERANT_BENCH_RUNDEN
# rounds, default 5), as the disk's speed drifts on a shared machine. Prints
# our figures, both medians in ms (with their ranges), then
# "ratio <median compaction time / median cp time>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_pst_aendern
RUNDEN=${ZERANT_BENCH_RUNDEN:-5}

TMP=${ZERANT_PST_ORDNER:-$(mktemp -d)}
[ -n "${ZERANT_PST_ORDNER:-}" ] || trap 'rm -rf "$TMP"' EXIT
mkdir -p "$TMP"

ZERANT_PST_ORDNER="$TMP" "$BUILD/bench/bench_pst_aendern" --benchmark_format=json >"$TMP/out.json" 2>/dev/null
/usr/bin/python3 - "$TMP/out.json" <<'PY'
import json, sys
laeufe = json.load(open(sys.argv[1]))["benchmarks"]
skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations", "real_time",
        "cpu_time", "time_unit", "family_index", "per_family_instance_index", "label"}
for b in laeufe:
    extra = ", ".join(f"{k} {v:.3g}" for k, v in b.items() if k not in skip and isinstance(v, (int, float)))
    print(f"{b['name']}: {b['real_time']:.1f} ms (CPU {b['cpu_time']:.1f} ms) {b.get('label', '')} {extra}", file=sys.stderr)
PY

ours=()
cps=()
for ((i = 0; i < RUNDEN; i++)); do
  ZERANT_PST_ORDNER="$TMP" "$BUILD/bench/bench_pst_aendern" --benchmark_filter='Kompaktierung/1' \
    --benchmark_format=json >"$TMP/runde.json" 2>/dev/null
  ours+=("$(/usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["benchmarks"][0]["real_time"])' "$TMP/runde.json")")
  cps+=("$(cp_ms "$TMP/luecken-vorn.pst" "$TMP/kopie.pst")")
  rm -f "$TMP/kopie.pst"
done
echo "Datei mit Lücken vorn: $(stat -c %s "$TMP/luecken-vorn.pst") Bytes, $RUNDEN Runden"
read -r om ospanne cm cspanne < <(/usr/bin/python3 - "${ours[*]}" "${cps[*]}" <<'PY'
import statistics, sys
o = [float(x) for x in sys.argv[1].split()]
c = [float(x) for x in sys.argv[2].split()]
print(f"{statistics.median(o):.0f} {min(o):.0f}–{max(o):.0f} {statistics.median(c):.0f} {min(c):.0f}–{max(c):.0f}")
PY
)
echo "Kompaktierung: $ospanne ms, cp: $cspanne ms"
vergleiche_mit_cp "$om" "$cm"
