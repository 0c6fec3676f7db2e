#!/usr/bin/env bash
# CPU, start-up time and peak memory of the cover windows under Xvfb, at 1920x1080 and
# 3840x2160: picture mode with a 1920x1080 JPEG and the band on, then animation mode.
# Run on demand after a build:  bench/coverbench.sh [build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
source "$top/tests/e2e/lib.sh"
source "$top/bench/measure.sh"
need_tools "scripts/setup installs it" Xvfb xdotool convert
make_picture "$work/picture.jpg"
# Share of one core over 10 s of the program and of the X server.
cpu10() { cpu_share 10 "$xvfb_pid" "X server"; }

for size in 1920x1080 3840x2160; do
    w=${size%x*}; h=${size#*x}
    start_xvfb -screen 0 "${size}x24"
    folder="$work/$size"
    copy_program "$build/src/pavonel" "$folder"
    settings "$folder" "Image=$work/picture.jpg" Text=0

    read -r app_pid mapped painted _ < <(cd "$folder" &&
        "$build/bench/startwatch" 10 10 FFA500 $((w - 10)) $((h - 10)) 800080 70 5000 -- ./pavonel)
    echo "== $size: mapped after $mapped ms, fully painted after $painted ms"
    sleep 2
    xdotool mousemove $((w / 2)) $((h / 2)) click 3
    sleep 0.3
    xdotool key f # the band on
    sleep 2
    echo -n "picture mode, band on:  "; cpu10
    echo "peak memory in picture mode: $(awk '/VmHWM/ {print $2 / 1024 " MB"}' "/proc/$app_pid/status")"
    xdotool mousemove $((w / 2)) $((h / 3)) click 3
    sleep 0.3
    xdotool key a Return # the first of the two (&A) commands: the animation
    until_true 20 xdotool search --name '^frmMain$'
    sleep 2
    echo -n "animation mode:         "; cpu10
    echo "peak memory after both modes: $(awk '/VmHWM/ {print $2 / 1024 " MB"}' "/proc/$app_pid/status")"
    xdotool key Escape
    until_true 20 app_gone || kill "$app_pid"
    app_pid=
    stop_xvfb
done
