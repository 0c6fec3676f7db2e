#!/usr/bin/env bash
# CPU of the program and of the display server in each mode, on a headless Wayland compositor
# (sway, the program through Qt's Wayland plugin) against X11 (Xvfb), at 1920x1080: picture mode
# with a 1920x1080 JPEG and the band on (the marquee runs), the same translucent, then
# animation mode. Run on demand after a build:  bench/waylandbench.sh [build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
source "$top/tests/e2e/sway_session.sh"
for tool in Xvfb xdotool convert; do
    command -v "$tool" >/dev/null || { echo "waylandbench: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
if missing=$(sway_missing); then
    echo "waylandbench: $missing is missing (scripts/setup installs it)" >&2
    exit 1
fi
hz=$(getconf CLK_TCK)
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    sway_stop
    rm -rf "$work"
}
trap cleanup EXIT
convert -size 1920x1080 gradient:orange-purple -attenuate 0.4 +noise Gaussian -quality 90 \
    "$work/picture.jpg"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Share of one core over 10 s of the program and of the display server, in per cent.
cpu10() {
    local a0 s0 a1 s1
    a0=$(ticks "$app_pid"); s0=$(ticks "$1")
    sleep 10
    a1=$(ticks "$app_pid"); s1=$(ticks "$1")
    awk -v a=$((a1 - a0)) -v s=$((s1 - s0)) -v hz="$hz" -v name="$2" \
        'BEGIN { printf "program %5.1f %%   %s %5.1f %%\n", a * 100 / hz / 10, name, s * 100 / hz / 10 }'
}
start_program() { # start_program PLATFORM [ENV...]
    local folder="$work/app-$1"
    mkdir -p "$folder/$(id -un)"
    cp "$build/src/pavonel" "$folder/"
    printf '[Pavonel]\r\nImage=%s\r\nText=1\r\n' "$work/picture.jpg" >"$folder/$(id -un)/Pavonel.ini"
    (cd "$folder" && exec env QT_QPA_PLATFORM="$1" ./pavonel) >"$work/pavonel-$1.log" 2>&1 &
    app_pid=$!
    sleep 3
}

echo "== X11 (Xvfb), 1920x1080"
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&3
read -r display <&3
export DISPLAY=":$display"
start_program xcb
echo -n "picture mode, band on:   "; cpu10 "$xvfb_pid" "X server"
xdotool mousemove 960 540 click 3; sleep 0.3; xdotool key t; sleep 2
echo -n "the same, translucent:   "; cpu10 "$xvfb_pid" "X server"
xdotool mousemove 960 540 click 3; sleep 0.3; xdotool key a Return; sleep 3
echo -n "animation mode:          "; cpu10 "$xvfb_pid" "X server"
xdotool key Escape; sleep 1
kill "$app_pid" 2>/dev/null || true; app_pid=
kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=
unset DISPLAY

echo "== Wayland (headless sway, software rendering), 1920x1080"
sway_start "$work" "$build/tests/e2e/vpointer" 1920x1080 >/dev/null
start_program wayland
echo -n "picture mode, band on:   "; cpu10 "$sway_pid" "compositor"
sway_click 960 540 right; sleep 0.3; sway_keys t; sleep 2
echo -n "the same, translucent:   "; cpu10 "$sway_pid" "compositor"
sway_click 960 540 right; sleep 0.3; sway_keys a Return; sleep 3
echo -n "animation mode:          "; cpu10 "$sway_pid" "compositor"
sway_keys Escape; sleep 1
