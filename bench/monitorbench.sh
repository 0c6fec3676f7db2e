#!/usr/bin/env bash
# CPU of the program and of the X server with one 1920x1080 monitor against two side by side
# (one X screen of 3840x1080 split by xrandr --setmonitor), in picture mode with the band on and
# in animation mode, under Xvfb without a window manager. The second monitor should cost at
# most as much again as the first. Also how soon a pop-up mapped over the cover is hidden.
# Run on demand after a build:  bench/monitorbench.sh [build-dir] [seconds per figure]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
seconds=${2:-10}
source "$top/tests/e2e/lib.sh"
source "$top/bench/measure.sh"
need_tools "scripts/setup installs it" Xvfb xdotool xrandr convert
make_picture "$work/picture.jpg"
cpu() { cpu_share "$seconds" "$xvfb_pid" "X server"; }

for monitors in 1 2; do
    width=$((1920 * monitors))
    start_xvfb -noreset -screen 0 "${width}x1080x24"
    if [ "$monitors" = 2 ]; then
        xrandr --setmonitor A 1920/508x1080/286+0+0 screen >/dev/null
        xrandr --setmonitor B 1920/508x1080/286+1920+0 none >/dev/null
    fi
    folder="$work/$monitors"
    copy_program "$build/src/pavonel" "$folder"
    settings "$folder" "Image=$work/picture.jpg" Text=0
    (cd "$folder" && QT_QPA_PLATFORM=xcb exec ./pavonel) >/dev/null 2>&1 &
    app_pid=$!
    until_true 20 xdotool search --onlyvisible --name '^Form1$'
    sleep 1
    # The band on by its command: without a panel the band of the load lies below the screen.
    xdotool mousemove 960 300 click 3
    sleep 0.3
    xdotool key f
    sleep 1
    echo "== $monitors monitor(s) of 1920x1080"
    echo -n "picture mode, band on:  "; cpu
    if [ -x "$build/tests/e2e/x11popup" ]; then
        "$build/tests/e2e/x11popup" override 100 100 300 200 >"$work/popup.log" 2>&1 &
        popup=$!
        sleep 3.5
        kill "$popup"
        echo "pop-up over the cover, mapped and raising itself each second: $(grep 'hidden after' "$work/popup.log" | awk '{print $3}' | tr '\n' ' ')ms"
    fi
    xdotool mousemove 960 300 click 3
    sleep 0.3
    xdotool key a Return # the first of the two (&A) commands: the animation
    until_true 20 xdotool search --onlyvisible --name '^frmMain$'
    sleep 2
    echo -n "animation mode:         "; cpu
    xdotool key Escape
    until_true 20 app_gone || kill "$app_pid"
    app_pid=
    stop_xvfb
done
