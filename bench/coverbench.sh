#!/usr/bin/env bash
# CPU, start-up time and peak memory of the cover windows under Xvfb, at 1920x1080 and
# 3840x2160: picture mode with a 1920x1080 JPEG and the band on, then animation mode.
# Run on demand after a build:  bench/coverbench.sh [build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
for tool in Xvfb xdotool convert; do
    command -v "$tool" >/dev/null || { echo "coverbench: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
hz=$(getconf CLK_TCK)
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Orange at the top, purple at the bottom, with noise so it decodes like a photograph.
convert -size 1920x1080 gradient:orange-purple -attenuate 0.4 +noise Gaussian -quality 90 \
    "$work/picture.jpg"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Share of one core over 10 s of the program and of the X server, in per cent.
cpu10() {
    local a0 x0 a1 x1
    a0=$(ticks "$app_pid"); x0=$(ticks "$xvfb_pid")
    sleep 10
    a1=$(ticks "$app_pid"); x1=$(ticks "$xvfb_pid")
    awk -v a=$((a1 - a0)) -v x=$((x1 - x0)) -v hz="$hz" \
        'BEGIN { printf "program %5.1f %%   X server %5.1f %%\n", a * 100 / hz / 10, x * 100 / hz / 10 }'
}
wait_for() { # up to 5 s for a command to succeed
    for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
    return 1
}

for size in 1920x1080 3840x2160; do
    w=${size%x*}; h=${size#*x}
    exec 3< <(Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp 2>/dev/null & echo "pid $!")
    read -r _ xvfb_pid <&3
    read -r display <&3
    export DISPLAY=":$display"
    folder="$work/$size"
    mkdir -p "$folder/$(id -un)"
    cp "$build/src/pavonel" "$folder/"
    printf '[Pavonel]\r\nImage=%s\r\nText=0\r\n' "$work/picture.jpg" >"$folder/$(id -un)/Pavonel.ini"

    read -r app_pid mapped painted < <(cd "$folder" &&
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
    wait_for xdotool search --name '^frmMain$'
    sleep 2
    echo -n "animation mode:         "; cpu10
    echo "peak memory after both modes: $(awk '/VmHWM/ {print $2 / 1024 " MB"}' "/proc/$app_pid/status")"
    xdotool key Escape
    wait_for test ! -e "/proc/$app_pid" || kill "$app_pid"
    app_pid=
    kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
done
