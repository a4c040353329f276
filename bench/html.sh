#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs bench_html:
# reading the HTML corpus (Debian's HTML manuals) and generated newsletter
# mail at 1, 5 and 20 MB into documents against libxml2's htmlReadMemory on
# the same bytes, MB/s, the heap of a paragraph and of a block; the last line
# printed is "ratio <ours / libxml2>".
set -euo pipefail
source "$(dirname "$0")/gemeinsam.sh"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
baue_bench bench_html
POST=$(mktemp -d /tmp/zerant-html-bench.XXXXXX)
trap 'rm -rf "$POST"' EXIT
/usr/bin/python3 "$ROOT/ui/controls/text/tests/html_orakel.py" erzeuge "$POST"
"$BUILD/bench/bench_html" \
  --set handbuecher /usr/share/doc/base-passwd/users-and-groups.html /usr/share/doc/libre2-9/syntax.html \
    /usr/share/doc/libffi8/html/*.html \
  --set newsletter "$POST"/newsletter*.html
