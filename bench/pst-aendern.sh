#!/usr/bin/env bash
# Builds the release configuration with the benchmarks; times one small
# transaction (one message node given new blocks, synced commit) on files of
# 1,000, 10,000 and 100,000 messages, then compacts files with about 30 %
# free space (scattered, and at the front) and copies the second with cp in
# the same run. Prints our
# figures, both compaction and cp times in ms, then
# "ratio <our compaction time / cp time>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_pst_aendern

TMP=${ZERANT_PST_ORDNER:-$(mktemp -d)}
[ -n "${ZERANT_PST_ORDNER:-}" ] || trap 'rm -rf "$TMP"' EXIT
mkdir -p "$TMP"

ZERANT_PST_ORDNER="$TMP" "$BUILD/bench/bench_pst_aendern" --benchmark_format=json >"$TMP/out.json" 2>/dev/null
ours=$(/usr/bin/python3 - "$TMP/out.json" <<'PY'
import json, sys
laeufe = json.load(open(sys.argv[1]))["benchmarks"]
skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations", "real_time",
        "cpu_time", "time_unit", "family_index", "per_family_instance_index", "label"}
for b in laeufe:
    extra = ", ".join(f"{k} {v:.3g}" for k, v in b.items() if k not in skip and isinstance(v, (int, float)))
    print(f"{b['name']}: {b['real_time']:.1f} ms (CPU {b['cpu_time']:.1f} ms) {b.get('label', '')} {extra}", file=sys.stderr)
print(next(b["real_time"] for b in laeufe if b["name"].startswith("Kompaktierung/1")))
PY
)
cpms=$(cp_ms "$TMP/luecken-vorn.pst" "$TMP/kopie.pst")
echo "Datei mit Lücken vorn: $(stat -c %s "$TMP/luecken-vorn.pst") Bytes"
vergleiche_mit_cp "$ours" "$cpms"
