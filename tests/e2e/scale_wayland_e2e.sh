#!/usr/bin/env bash
# The real program on a headless sway whose 3840x2160 output is at scale 2, natively through
# Qt's Wayland plugin: a picture of the output's device pixels is shown as it is, pixel for pixel,
# over every pixel of the output; the animation covers it whole with dots across it; Esc ends
# it. Exits 77 (skipped) where sway or its tools are missing.
#   scale_wayland_e2e.sh <pavonel binary> <vpointer helper>
set -uo pipefail
binary=$1
vpointer=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/sway_session.sh"
sway_need_tools
command -v compare >/dev/null || { echo "SKIP: ImageMagick's compare is not installed"; exit 77; }

cleanup() {
    signal_children TERM $app_pid
    keep_shots
    sway_stop
    rm -rf "$work"
}
sway_start "$work" "$vpointer" 3840x2160 || fail "no compositor"
swaymsg -q output HEADLESS-1 scale 2 || fail "the output takes no scale"

# Red and white pixels in turn: stretched or blurred, the picture shows other colours.
convert -size 3840x2160 pattern:gray50 -fill '#ff0000' -opaque black "PNG24:$work/device.png" ||
    fail "no test picture"
picture_program "$binary"
printf '[Pavonel]\r\nImage=%s\r\nText=0\r\n' "$work/device.png" >"$ini"
(cd "$work/app" && exec env QT_QPA_PLATFORM=wayland ./pavonel) >"$work/pavonel.log" 2>&1 &
app_pid=$!

shot() { local f="$work/shot$(date +%s%N).png"; sway_shot "$f" HEADLESS-1 && echo "$f"; }
at_device_pixels() {
    local f differ
    f=$(shot) || return 1
    convert "$f" "PNG24:$work/output.png"
    differ=$(compare -metric AE "$work/output.png" "$work/device.png" null: 2>&1)
    [ "$differ" = 0 ] || { echo "  $differ pixels of the output are not the picture's" >&2; return 1; }
}
until_true_clock 15 at_device_pixels || { at_device_pixels; fail "the picture is not shown at the output's device pixels"; }
echo "at scale 2 every pixel of the output is the picture's, at device pixels"

sway_click 1000 800 right
menu_shown() { ! at_device_pixels 2>/dev/null; }
until_true_clock 20 menu_shown || fail "a right click opened no menu"
sway_keys a Return # the first (&A) item: the animation
stars_whole() {
    local f count hex total=0 black=0 right bottom
    f=$(shot) || return 1
    while read -r count hex; do
        grey "$hex" || return 1
        total=$((total + count))
        [ "$hex" = 000000 ] && black=$count
    done < <(convert "$f" -format '%c' histogram:info:- | sort -rn |
        sed -E 's/^ *([0-9]+):.*#([0-9A-Fa-f]{6}).*/\1 \2/' | tr 'A-F' 'a-f')
    [ "$total" -eq $((3840 * 2160)) ] && [ $((black * 10)) -ge $((total * 9)) ] || return 1
    right=$(convert "$f" -crop 1920x2160+1920+0 +repage -threshold 50% -format '%[fx:mean*w*h]' info:)
    bottom=$(convert "$f" -crop 3840x1080+0+1080 +repage -threshold 50% -format '%[fx:mean*w*h]' info:)
    awk -v r="$right" -v b="$bottom" 'BEGIN { exit !(r > 0 && b > 0) }'
}
until_true_clock 20 stars_whole || fail "animation mode does not cover the output whole with dots across it"
echo "animation mode covers the output, dots across it"

sway_keys Escape
gone() { ! running; }
until_true_clock 20 gone || fail "Esc did not end the program"
wait "$app_pid"
status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "Esc ends it"
echo "PASS"
