#!/usr/bin/env bash
# Builds the release configuration with the benchmarks. First the system scan
# of the font library over the fonts-noto-core and fonts-noto-cjk folders
# against fc-scan reading the same folders (family, style, weight, width and
# slant of every face), each in a process of its own: wall time and peak
# resident memory, best of RUNDEN runs, and "scan ratio <ours / fc-scan>" by
# time, then the first use of the scanned faces. Then bench_absatz: a 10,000-character paragraph formatted at 200, 400
# and 800 px, cold and warm, against Pango, and the query costs; the last line
# printed is "ratio <ours / Pango, cold>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
baue_bench bench_absatz
ORDNER=(/usr/share/fonts/truetype/noto /usr/share/fonts/opentype/noto)
RUNDEN=${RUNDEN:-3}
for o in "${ORDNER[@]}"; do
  [ -d "$o" ] || { echo "$o fehlt" >&2; exit 1; }
done

# messe <name> <command...>: best wall time in ms and the peak memory of that
# run in KiB, "<name> <ms> <KiB>".
messe() {
  local name=$1 t0 t1 ms kib best_ms= best_kib= spitze
  shift
  spitze=$(mktemp /tmp/zerant-absatz-spitze.XXXXXX)
  for ((r = 0; r < RUNDEN; ++r)); do
    t0=$(date +%s%N)
    /usr/bin/time -f %M -o "$spitze" "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    [ "$ms" -gt 0 ] || ms=1
    kib=$(tail -n 1 "$spitze")
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then
      best_ms=$ms best_kib=$kib
    fi
  done
  rm -f "$spitze"
  echo "$name $best_ms $best_kib"
}

read -r _ unser_ms unser_kib < <(messe zerant "$BUILD/bench/bench_absatz" --durchsuche "${ORDNER[@]}")
read -r _ fc_ms fc_kib < <(messe fc-scan fc-scan --format '%{family}|%{style}|%{weight}|%{width}|%{slant}\n' "${ORDNER[@]}")
flaechen=$(fc-scan --format '%{file}\n' "${ORDNER[@]}" | wc -l)
echo "scan of $flaechen faces in ${ORDNER[*]}"
awk -v m="$unser_ms" -v k="$unser_kib" -v fm="$fc_ms" -v fk="$fc_kib" 'BEGIN {
  printf "zerant scan: %d ms, peak %.1f MiB\n", m, k / 1024
  printf "fc-scan: %d ms, peak %.1f MiB\n", fm, fk / 1024
  printf "scan ratio %.2f (memory %.2f)\n", m / fm, k / fk
}'
# The scan defers parsing a face to its first use: what the fallback chain
# costs then, once.
"$BUILD/bench/bench_absatz" --zuerst "${ORDNER[@]}" 2>/dev/null
exec "$BUILD/bench/bench_absatz" --benchmark_min_time=0.5 "$@"
