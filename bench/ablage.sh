#!/usr/bin/env bash
# Both clipboards in one run: xclip -o reading 256 KiB from us and from
# xclip -i (bench/ablage_x11.sh), then wl-paste reading 4 MiB from us and
# from wl-copy (bench/ablage_wayland.sh). The last line printed is
# "ratio <worst of the two>".
set -euo pipefail
HIER=$(dirname "$0")
X11=$("$HIER/ablage_x11.sh" "$@")
echo "$X11"
WAYLAND=$("$HIER/ablage_wayland.sh" "$@")
echo "$WAYLAND"
printf '%s\n%s\n' "$X11" "$WAYLAND" | awk '/^ratio / { if ($2 > r) r = $2 } END { printf "ratio %.2f\n", r }'
