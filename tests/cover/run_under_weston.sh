#!/usr/bin/env bash
# Runs a test program on weston (one 1280x800 output, xdg-shell, no layer shell) with Qt's
# Wayland platform. Weston draws into a window of an Xvfb of its own, and the program's
# screenshots are that window's pixels. Exits 77 (skipped) where weston or the tools are missing.
#   run_under_weston.sh <test program> [arguments...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
need_tools "scripts/setup installs it" weston Xvfb xdotool import setpriv
cleanup() {
    weston_stop
    stop_processes
    rm -rf "$work"
}
# Wider and taller than weston's window: the pointer rests outside it, so that weston draws no
# pointer into its output.
start_xvfb -screen 0 1380x900x24 -ac
# Windows fading in would be caught half drawn.
printf '[shell]\nanimation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n' \
    >"$work/weston.ini"
chmod 644 "$work/weston.ini"
weston_start --width=1280 --height=800 --config="$work/weston.ini"
weston_up() { [ -S "$WAYLAND_DISPLAY" ] && xwininfo -root -tree | grep -q Weston; }
until_true 10 weston_up || [ -S "$WAYLAND_DISPLAY" ] ||
    { echo "FAIL: weston did not start: $(tail -5 "$work/weston.log")"; exit 1; }
xdotool mousemove 1370 890
PAVONEL_TEST_SHOT="import -window root -crop 1280x800+0+0 +repage ppm:-" \
    QT_QPA_PLATFORM=wayland "$@"
