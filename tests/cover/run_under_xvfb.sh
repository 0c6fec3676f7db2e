#!/usr/bin/env bash
# Runs a test program on a virtual X server of 1920x1080 pixels with Qt's X11 platform, so that
# what goes to the X server is tested too. Exits 77 (skipped) where Xvfb is missing.
#   run_under_xvfb.sh <test program> [arguments...]
set -uo pipefail
if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed (scripts/setup installs xvfb)"
    exit 77
fi
work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# Xvfb picks a free display itself and writes its number.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
if ! read -r -t 20 display <"$work/display"; then
    echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"
    exit 1
fi
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
