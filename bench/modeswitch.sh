#!/usr/bin/env bash
# Memory over SWITCHES mode switches (default 1000) under Xvfb at 1920x1080, picture mode with a
# 1920x1080 JPEG and the band, then the animation, and so on: resident memory, anonymous memory
# and the heap in use every hundred switches, and the growth from the first hundred to the end
# (the first hundred fill the caches that any run fills).
# Run on demand after a build:  bench/modeswitch.sh [build-dir] [switches]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
switches=${2:-1000}
source "$top/tests/e2e/lib.sh"
source "$top/bench/measure.sh"
need_tools "scripts/setup installs it" Xvfb convert
make_picture "$work/picture.jpg"
start_xvfb -screen 0 1920x1080x24
QT_QPA_PLATFORM=xcb "$build/bench/modeswitch" "$work/picture.jpg" \
    "$switches" 2>/dev/null | tee "$work/table"
awk 'NR == 3 {r = $2; h = $4} END {printf "growth from %d to %d switches: resident %d kB, heap %d kB\n", 100, $1, $2 - r, $4 - h}' "$work/table"
