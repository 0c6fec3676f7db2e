#!/usr/bin/env bash
# CPU of the program and of the display server in each mode, on a headless Wayland compositor
# (sway, the program through Qt's Wayland plugin) against X11 (Xvfb), at 1920x1080: picture mode
# with a 1920x1080 JPEG and the band on (the marquee runs), the same translucent, then
# animation mode, with the program's wake-ups a second per thread (voluntary context switches:
# the main thread, then Qt's Wayland threads). Run on demand after a build:
#   bench/waylandbench.sh [build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
source "$top/tests/e2e/sway_session.sh"
source "$top/bench/lib.sh"
need_tools waylandbench Xvfb xdotool convert
if missing=$(sway_missing); then
    echo "waylandbench: $missing is missing (scripts/setup installs it)" >&2
    exit 1
fi
cleanup() {
    stop_processes
    sway_stop
    rm -rf "$work"
}
make_picture "$work/picture.jpg"

# Share of one core over 10 s of the program and of the display server $1, named $2.
cpu10() { cpu_share 10 "$1" "$2"; }
# Voluntary context switches of each of the program's threads, by thread id.
switches() {
    local t
    for t in /proc/"$app_pid"/task/*; do
        echo "${t##*/} $(tr -d ' ' <"$t/comm") $(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")"
    done
}
# cpu10, and the wake-ups a second of each thread that woke more than once a second.
cpu10_wakeups() {
    local before after
    before=$(switches)
    cpu10 "$@"
    after=$(switches)
    echo -n "                         wake-ups a second:"
    join -o 1.1,1.2,1.3,2.3 <(sort <<<"$before") <(sort <<<"$after") | sort -n |
        awk '{ n = ($4 - $3) / 10; if (n > 1) printf " %s %.0f", $2, n } END { print "" }'
}
start_program() { # start_program PLATFORM [ENV...]
    local folder="$work/app-$1"
    copy_program "$folder"
    printf '[Pavonel]\r\nImage=%s\r\nText=1\r\n' "$work/picture.jpg" >"$folder/$(id -un)/Pavonel.ini"
    (cd "$folder" && exec env QT_QPA_PLATFORM="$1" ./pavonel) >"$work/pavonel-$1.log" 2>&1 &
    app_pid=$!
    sleep 3
}

echo "== X11 (Xvfb), 1920x1080"
start_xvfb -screen 0 1920x1080x24
start_program xcb
echo -n "picture mode, band on:   "; cpu10 "$xvfb_pid" "X server"
xdotool mousemove 960 540 click 3; sleep 0.3; xdotool key t; sleep 2
echo -n "the same, translucent:   "; cpu10 "$xvfb_pid" "X server"
xdotool mousemove 960 540 click 3; sleep 0.3; xdotool key a Return; sleep 3
echo -n "animation mode:          "; cpu10_wakeups "$xvfb_pid" "X server"
xdotool key Escape; sleep 1
kill "$app_pid" 2>/dev/null || true; app_pid=
stop_xvfb
unset DISPLAY

echo "== Wayland (headless sway, software rendering), 1920x1080"
sway_start "$work" "$build/tests/e2e/vpointer" 1920x1080 >/dev/null
start_program wayland
echo -n "picture mode, band on:   "; cpu10 "$sway_pid" "compositor"
sway_click 960 540 right; sleep 0.3; sway_keys t; sleep 2
echo -n "the same, translucent:   "; cpu10 "$sway_pid" "compositor"
sway_click 960 540 right; sleep 0.3; sway_keys a Return; sleep 3
echo -n "animation mode:          "; cpu10_wakeups "$sway_pid" "compositor"
sway_keys Escape; sleep 1
