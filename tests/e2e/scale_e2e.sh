#!/usr/bin/env bash
# The real program on a scaled X screen (Qt's device pixel ratio above 1): every device pixel of
# every monitor is the cover's in both modes, a picture of the primary monitor's device pixels is
# shown as it is, pixel for pixel, the band turned on by the menu lies at 95.5 % of the monitor's
# height with its text running, the dots reach across the whole monitor, Esc ends it.
#   scale_e2e.sh <pavonel binary> <factor>   one 3840x2160 monitor, QT_SCALE_FACTOR=<factor>
#   scale_e2e.sh <pavonel binary> screens    a 3840x2160 monitor at 2 and a 1920x1080 one at 1
#                                            beside it (QT_SCREEN_SCALE_FACTORS)
#   scale_e2e.sh <pavonel binary> screens_fractional   the same two monitors at 1.25 and 1.5
#   scale_e2e.sh <pavonel binary> xft        one 3840x2160 monitor, Xft.dpi 192 (Qt's own scaling)
# Exits 77 (skipped) where a tool is missing.
set -uo pipefail
binary=$1
mode=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
need_tools "scripts/setup installs the end-to-end tools" Xvfb xdotool xwininfo xrandr import convert compare

shots=${PAVONEL_E2E_SHOTS:-}
fail() {
    echo "FAIL ($mode): $*"
    [ -n "$shots" ] && mkdir -p "$shots" && [ -f "$work/shot.png" ] &&
        cp "$work/shot.png" "$shots/scale-$mode-failed.png"
    [ -f "$work/pavonel.log" ] && sed 's/^/  pavonel: /' "$work/pavonel.log" | tail -20
    exit 1
}

# Monitors as "name WxH+X+Y" in device pixels, the primary first.
if [ "$mode" = screens ] || [ "$mode" = screens_fractional ]; then
    start_xvfb -noreset -screen 0 5760x2160x24
    xrandr --setmonitor A 3840/1016x2160/572+0+0 screen >/dev/null || fail "xrandr --setmonitor A"
    xrandr --setmonitor B 1920/508x1080/286+3840+0 none >/dev/null || fail "xrandr --setmonitor B"
    monitors=("A 3840x2160+0+0" "B 1920x1080+3840+0")
    if [ "$mode" = screens ]; then
        scaling=(QT_SCREEN_SCALE_FACTORS='A=2;B=1')
        factor=2 # the primary's
    else
        scaling=(QT_SCREEN_SCALE_FACTORS='A=1.25;B=1.5')
        factor=1.25
    fi
elif [ "$mode" = xft ]; then
    need_tools "scripts/setup installs x11-xserver-utils" xrdb
    start_xvfb -noreset -screen 0 3840x2160x24
    echo 'Xft.dpi: 192' | xrdb -merge || fail "xrdb"
    monitors=("A 3840x2160+0+0")
    scaling=()
    factor=2
else
    start_xvfb -noreset -screen 0 3840x2160x24
    monitors=("A 3840x2160+0+0")
    scaling=(QT_SCALE_FACTOR="$mode")
    factor=$mode
fi

# Red and white pixels in turn: stretched or blurred, the picture shows other colours.
convert -size 3840x2160 pattern:gray50 -fill '#ff0000' -opaque black "PNG24:$work/device.png" ||
    fail "no test picture"
copy_program "$binary" "$work"
mkdir -p "$work/$(id -un)"
ini="$work/$(id -un)/Pavonel.ini"
printf '[Pavonel]\r\nTransparent=0\r\nImage=%s\r\nText=0\r\n' "$work/device.png" >"$ini"
(cd "$work" && env QT_QPA_PLATFORM=xcb "${scaling[@]}" ./pavonel) >"$work/pavonel.log" 2>&1 &
app_pid=$!
covers_up() { [ "$(xdotool search --onlyvisible --name '^Form1$' | wc -l)" -ge ${#monitors[@]} ]; }
until_true 20 covers_up || fail "not one cover per monitor: $(cat "$work/pavonel.log")"

shot() { import -window root "$work/shot.png" 2>/dev/null; }
# Pixels of the region (WxH+X+Y) of the last screenshot that are not of the colour, and that are.
others() {
    convert "$work/shot.png" -crop "$2" +repage -fill white +opaque "#$1" -fill black \
        -opaque "#$1" -format '%[fx:mean*w*h]' info: | awk '{ printf "%.0f\n", $1 }'
}
count() {
    convert "$work/shot.png" -crop "$2" +repage -fill white +opaque "#$1" -fill black \
        -opaque "#$1" -format '%[fx:(1-mean)*w*h]' info: | awk '{ printf "%.0f\n", $1 }'
}
# The primary monitor shows the picture as it is, pixel for pixel; every other one the picture
# shrunk (red and white mixed): no pixel of the bare server's black anywhere.
shown_at_device_pixels() {
    shot
    local differ m name geo w h x y n
    convert "$work/shot.png" -crop 3840x2160+0+0 +repage "PNG24:$work/a.png"
    differ=$(compare -metric AE "$work/a.png" "$work/device.png" null: 2>&1)
    [ "$differ" = 0 ] || { echo "  $differ pixels of A are not the picture's" >&2; return 1; }
    for m in "${monitors[@]:1}"; do
        read -r name geo <<<"$m"
        n=$(count 000000 "$geo")
        [ "$n" -eq 0 ] || { echo "  $n pixels of $name ($geo) are black" >&2; return 1; }
    done
}
until_true_clock 20 shown_at_device_pixels ||
    { shown_at_device_pixels; fail "the picture is not shown at the device pixels"; }
echo "at scale $mode the picture covers ${#monitors[@]} monitor(s), at device pixels on A"

# Every device pixel of every monitor is the picture's (neither the bare server's black nor the
# band's colour), above row $1 of the primary one.
covered_above() {
    shot
    local m name geo w h x y n b
    for m in "${monitors[@]}"; do
        read -r name geo <<<"$m"
        IFS='x+' read -r w h x y <<<"$geo"
        [ "$name" = A ] && h=$1
        n=$(count 000000 "${w}x${h}+$x+$y")
        b=$(count 8080ff "${w}x${h}+$x+$y")
        [ "$n" -eq 0 ] && [ "$b" -eq 0 ] ||
            { echo "  $n black and $b band pixels on $name ($geo) above row $h" >&2; return 1; }
    done
}

# The band, by the menu: its top at 95.5 % of the monitor's height in device-independent pixels
# (rounded there), so within a device pixel or two of 95.5 % of 2160.
menu_open_at() {
    xdotool mousemove "$1" "$2" click 3
    until_true 20 menu_open || fail "a right click at $1,$2 opened no menu"
}
menu_open_at 1000 800
xdotool key f # "文字を表示する(&F)"
until_true 20 menu_closed || fail "the menu stayed open"
band_top() {
    convert "$work/shot.png" -crop 1x2160+2+0 +repage txt:- |
        awk -F'[,:]' '/#8080FF/ {print $2; found=1; exit} END {if (!found) print 2160}'
}
band_in_place() {
    shot
    local top
    top=$(band_top)
    awk -v t="$top" -v f="$factor" 'BEGIN { e = 0.955 * 2160; exit !(t >= e - f - 1 && t <= e + f + 1) }' ||
        { echo "  the band starts at row $top" >&2; return 1; }
    covered_above "$top" || return 1
    band=$top
}
until_true_clock 20 band_in_place || { band_in_place; fail "the band is not at 95.5 % of the monitor"; }
cp "$work/shot.png" "$work/shot-band.png"
# The band reaches the right edge, and the running text shows on it (white), moving.
is_pixel_on() { [ "$(convert "$work/shot.png" -crop "1x1+$1+$2" -format '%[hex:p{0,0}]' info: | cut -c1-6)" = "$3" ]; }
# Looked at anew until it shows: the running text may be passing the spot, or the band's right end
# not drawn yet in the screenshot that found its top.
band_reaches_edge() { shot; is_pixel_on 3837 $((band + 2)) 8080FF; }
until_true_clock 20 band_reaches_edge || fail "the band does not reach the monitor's right edge"
text_at() {
    convert "$work/shot.png" -crop "3840x$((2160 - band))+0+$band" +repage -fill black +opaque white \
        -trim -format '%X' info: 2>/dev/null | tr -d +
}
shot
first=$(text_at)
[ -n "$first" ] || fail "no text on the band"
moved() { shot; local now; now=$(text_at); [ -n "$now" ] && [ "$now" != "$first" ]; }
until_true_clock 20 moved || fail "the band's text does not move (at $first)"
echo "the band lies at row $band of 2160 across the monitor, its text running"

# Animation mode: grey pixels only (black and white dots), dots in each half of the monitor.
menu_open_at 1000 800
xdotool key a Return # the first (&A) item: "アニメーション表示(&A)"
until_true 20 menu_closed || fail "the menu stayed open"
stars_over() {
    shot
    local m name geo w h x y
    for m in "${monitors[@]}"; do
        read -r name geo <<<"$m"
        IFS='x+' read -r w h x y <<<"$geo"
        local coloured right bottom
        coloured=$(convert "$work/shot.png" -crop "${w}x${h}+$x+$y" +repage -colorspace HSL \
            -channel G -separate -threshold 0 -format '%[fx:round(mean*w*h)]' info:)
        right=$(others 000000 "$((w / 2))x$h+$((x + w / 2))+$y")
        bottom=$(others 000000 "${w}x$((h / 2))+$x+$((y + h / 2))")
        [ "$coloured" -eq 0 ] && [ "$right" -gt 0 ] && [ "$bottom" -gt 0 ] || {
            echo "  $name: $coloured coloured pixels, dots' pixels $right in the right half, $bottom in the bottom half" >&2
            return 1
        }
    done
}
until_true_clock 20 stars_over || { stars_over; fail "animation mode does not cover the monitors whole"; }
echo "animation mode covers every monitor, dots across each"
keep_shots

xdotool key Escape
ended_by_esc
echo "Esc ends it"
echo "PASS"
