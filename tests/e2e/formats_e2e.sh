#!/usr/bin/env bash
# The real program with the pictures phones and drawing programs write: a HEIC, an AVIF, a HEIC
# stored turned (shown upright by its own rotation) and an SVG, each named in the settings at
# start and each chosen in the picture dialog over a cover showing another picture. Either way
# the four quarters of the picture lie in the screen's corners, and the screen shows the same
# pixels both ways.
# Exits 77 (skipped) where a tool is missing.
#   formats_e2e.sh <pavonel binary>
set -uo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../cover/fixtures
source "$here/lib.sh"
need_tools "scripts/setup installs the end-to-end tools" Xvfb xdotool xwininfo xprop import convert compare

start_xvfb -noreset -screen 0 1280x800x24
shot() { import -window root "$work/shot.png" 2>/dev/null; }

picture_program "$binary" # $work/picture.bmp of colour $picture; ini names it
printf '[Pavonel]\r\nTransparent=0\r\nImage=%s\r\nText=0\r\n' "$work/picture.bmp" >"$ini"
cp "$fixtures/quarters.heic" "$fixtures/quarters.avif" "$fixtures/turned.heic" "$work/"
# Quarters as vector shapes, stated at 16 x 12: drawn at the screen's size.
cat >"$work/quarters.svg" <<'EOF'
<svg xmlns='http://www.w3.org/2000/svg' width='16' height='12'>
<rect width='8' height='6' fill='#ff0000'/><rect x='8' width='8' height='6' fill='#00ff00'/>
<rect x='8' y='6' width='8' height='6' fill='#ffff00'/><rect y='6' width='8' height='6' fill='#0000ff'/>
</svg>
EOF

start() {
    (cd "$work/app" && QT_QPA_PLATFORM=xcb exec ./pavonel) >"$work/pavonel.log" 2>&1 &
    app_pid=$!
    until_true 20 window_up || fail "no cover window appeared: $(cat "$work/pavonel.log")"
}
# Red, green, yellow and blue clockwise from the top left, each within a little of its colour
# (HEIC and AVIF are lossy), 20 pixels in from the corners and beside the middle lines.
quarters_shown() {
    shot || return 1
    local x y want got
    while read -r x y want; do
        got=$(convert "$work/shot.png" -crop "1x1+$x+$y" -format '%[hex:p{0,0}]' info: | cut -c1-6)
        local d=0 i e
        for i in 0 2 4; do
            e=$((16#${got:i:2} - 16#${want:i:2}))
            d=$((d + (e < 0 ? -e : e)))
        done
        [ "$d" -le 40 ] || { echo "  $x,$y is $got, not $want" >&2; return 1; }
    done <<EOF
20 20 FF0000
620 380 FF0000
1260 20 00FF00
660 380 00FF00
1260 780 FFFF00
660 420 FFFF00
20 780 0000FF
620 420 0000FF
EOF
}
colour_shown() {
    shot || return 1
    [ "$(convert "$work/shot.png" -format '%c' histogram:info:- | wc -l)" -eq 1 ] &&
        convert "$work/shot.png" -format '%c' histogram:info:- | grep -qi "#$1"
}
dialog_up() { [ -n "$(xdotool search --all --onlyvisible --pid "$app_pid" --class pavonel | while read -r w; do
    xprop -id "$w" WM_NAME | grep -v '"Form1"'; done)" ]; }
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
choose() {
    xdotool mousemove 640 400 click 3
    until_true 10 menu_open || fail "a right click opened no menu"
    xdotool key g # "背景画像を選択する(&G)..."
    until_true 20 dialog_up || fail "no picture dialog"
    local dialog
    dialog=$(xdotool search --all --onlyvisible --pid "$app_pid" --class pavonel | while read -r w; do
        xprop -id "$w" WM_NAME | grep -qv '"Form1"' && echo "$w"; done | head -1)
    until_true 20 has_focus "$dialog" || fail "the picture dialog did not take the focus"
    xdotool type --delay 5 "$1"
    xdotool key Return
}

for name in quarters.heic quarters.avif turned.heic quarters.svg; do
    path=$work/$name
    printf '[Pavonel]\r\nTransparent=0\r\nImage=%s\r\nText=0\r\n' "$path" >"$ini"
    start
    until_true_clock 20 quarters_shown || { quarters_shown; fail "$name named at start is not shown upright over the screen"; }
    cp "$work/shot.png" "$work/shot-start.png"
    xdotool key Escape
    ended_by_esc

    printf '[Pavonel]\r\nTransparent=0\r\nImage=%s\r\nText=0\r\n' "$work/picture.bmp" >"$ini"
    start
    until_true_clock 20 colour_shown "$picture" || fail "the first picture did not cover the screen"
    choose "$path"
    until_true_clock 20 quarters_shown || { quarters_shown; fail "$name chosen in the dialog is not shown upright over the screen"; }
    chosen() { grep -q "Image=$path" "$ini"; }
    until_true 20 chosen || fail "$name chosen in the dialog was not remembered: $(cat "$ini")"
    differ=$(compare -metric AE "$work/shot-start.png" "$work/shot.png" null: 2>&1)
    [ "$differ" = 0 ] || fail "$name shows $differ pixels otherwise from the dialog than at start"
    cp "$work/shot.png" "$work/shot-${name%.*}-${name#*.}.png"
    xdotool key Escape
    ended_by_esc
    echo "$name: shown upright over the screen at start and from the dialog, the same pixels"
done
keep_shots
echo "PASS"
