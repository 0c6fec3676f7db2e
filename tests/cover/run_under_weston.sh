#!/usr/bin/env bash
# Runs a test program on weston (one 1280x800 output, xdg-shell, no layer shell) with Qt's
# Wayland platform. Weston draws into a window of an Xvfb of its own, and the program's
# screenshots are that window's pixels. Exits 77 (skipped) where weston or the tools are missing.
#   run_under_weston.sh <test program> [arguments...]
set -uo pipefail
for tool in weston Xvfb xdotool import setpriv; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/setup installs it)"
        exit 77
    fi
done
work=$(mktemp -d)
xvfb_pid=
weston_pid=
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# Wider and taller than weston's window: the pointer rests outside it, so that weston draws no
# pointer into its output.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1380x900x24 -nolisten tcp -ac 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
if ! read -r -t 20 display <"$work/display"; then
    echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"
    exit 1
fi
export DISPLAY=":$display"
# Weston refuses to run as root: it runs as nobody, in a runtime folder of its own.
mkdir -p "$work/weston" "$work/client-runtime"
chmod 755 "$work"
chmod 700 "$work/weston" "$work/client-runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$work/weston"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
# Windows fading in would be caught half drawn.
printf '[shell]\nanimation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n' \
    >"$work/weston.ini"
chmod 644 "$work/weston.ini"
env -i PATH="$PATH" HOME="$work/weston" XDG_RUNTIME_DIR="$work/weston" DISPLAY="$DISPLAY" \
    "${as_user[@]}" weston --backend=x11-backend.so --use-pixman --width=1280 --height=800 \
    --socket=wayland-1 --config="$work/weston.ini" >"$work/weston.log" 2>&1 &
weston_pid=$!
export WAYLAND_DISPLAY="$work/weston/wayland-1" XDG_RUNTIME_DIR="$work/client-runtime"
for _ in $(seq 200); do
    [ -S "$WAYLAND_DISPLAY" ] && xwininfo -root -tree 2>/dev/null | grep -q Weston && break
    sleep 0.05
done
if ! [ -S "$WAYLAND_DISPLAY" ]; then
    echo "FAIL: weston did not start: $(tail -5 "$work/weston.log")"
    exit 1
fi
xdotool mousemove 1370 890
PAVONEL_TEST_SHOT="import -window root -crop 1280x800+0+0 +repage ppm:-" \
    QT_QPA_PLATFORM=wayland "$@"
