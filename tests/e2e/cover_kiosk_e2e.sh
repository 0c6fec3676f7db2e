#!/usr/bin/env bash
# The real program on weston's kiosk shell, which gives every window its output (one output
# here), natively through Qt's Wayland plugin: every pixel is the cover's; the picture dialog
# and the about box lie wholly inside the output; once either has closed Esc reaches the cover
# without a click, and ends the program. Weston runs with its X11 back end in an Xvfb of its own,
# as in cover_weston_e2e.sh. Exits 77 (skipped) where weston, its kiosk shell or the tools are
# missing.
#   cover_kiosk_e2e.sh <pavonel binary>
set -uo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
need_tools "scripts/setup installs weston, xvfb, xdotool, imagemagick" \
    weston Xvfb xdotool xwininfo convert import setpriv
need_qt_wayland
if ! compgen -G "/usr/lib/*/weston/kiosk-shell.so" >/dev/null; then
    echo "SKIP: weston has no kiosk shell here"
    exit 77
fi

weston_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    app_pid=
    weston_stop
    stop_processes
    keep_shots
    rm -rf "$work"
}
fail() {
    echo "FAIL: $*"
    [ -f "$work/pavonel.log" ] && sed 's/^/  pavonel: /' "$work/pavonel.log" | tail -20
    [ -f "$work/weston.log" ] && sed 's/^/  weston: /' "$work/weston.log" | tail -5
    exit 1
}

start_xvfb -screen 0 1280x800x24 -ac
weston_start --width=1280 --height=800 --shell=kiosk-shell.so --no-config
output_up() { [ -S "$WAYLAND_DISPLAY" ] && xwininfo -root -tree | grep -q 'Weston'; }
until_true_clock 10 output_up || fail "weston did not start"
echo "weston's kiosk shell, one output"

picture_program "$binary"
pointer_x=0 pointer_y=0
point() { pointer_x=$1 pointer_y=$2; xdotool mousemove "$1" "$2"; }
shot() { # shot 0 -> file name of the output's picture, the pointer's square painted over
    local f="$work/shot$(date +%s%N)-$1.png"
    import -window root -quality 10 "$f" || return 1
    convert "$f" -fill "#$picture" -draw "rectangle $((pointer_x - 2)),$((pointer_y - 2)) $((pointer_x + 33)),$((pointer_y + 33))" \
        -quality 10 "$f" && echo "$f"
}
# The rectangle (WxH+X+Y) the face colour of the program's own windows takes, if any.
face_box() {
    local f
    f=$(shot 0) || return 1
    convert "$f" -fill black +opaque "#efefef" -fill white -opaque "#efefef" -format '%@' info:
}
# A window of the program's (a dialog) in sight, none of it at an edge of the output.
inside() {
    local box w h x y
    box=$(face_box) || return 1
    IFS='x+' read -r w h x y <<<"$box"
    [ "$w" -gt 100 ] && [ "$h" -gt 50 ] && [ "$x" -gt 0 ] && [ "$y" -gt 0 ] &&
        [ $((x + w)) -lt 1280 ] && [ $((y + h)) -lt 800 ]
}
covered() { only_colour 0 "$picture"; }
open_menu() {
    point 639 400 && sleep 0.05 && point 640 400 && sleep 0.05 && xdotool click 3
    until_true_clock 20 not_pixel 0 700 420 "$picture" || fail "a right click opened no menu"
}
start() {
    point 1270 790
    (cd "$work/app" && exec env -u DISPLAY QT_QPA_PLATFORM=wayland ./pavonel) >"$work/pavonel.log" 2>&1 &
    app_pid=$!
    until_true_clock 10 covered || fail "the output is not all the picture's: $(colours 0 | head -3 | tr '\n' ' ')"
}
# Esc, with no click since the dialog closed, ends the program. A key pressed while no window
# has the keys is lost: Esc is pressed again until it ends the program, five times at most.
ends_with_esc() {
    local try
    for ((try = 1; try <= 5; try++)); do
        xdotool key Escape
        until_true_clock 2 app_gone && break
    done
    app_gone || fail "Esc did not end the program after $1 (the keys did not come back to the cover)"
    echo "  Esc pressed $try times"
    wait "$app_pid"
    local status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "the program ended with status $status after $1"
    echo "Esc ends it after $1, without a click"
}

start
echo "every pixel of the output is the picture"
open_menu
xdotool key g # "背景画像を選択する(&G)..."
until_true_clock 20 inside || fail "the picture dialog is not wholly inside the output (its face at $(face_box))"
echo "the picture dialog lies inside the output, at $(face_box)"
xdotool key Escape # cancels the dialog
until_true_clock 20 covered || fail "the cancelled dialog stayed"
running || fail "Esc in the dialog ended the program"
ends_with_esc "the picture dialog was cancelled"

start
open_menu
xdotool key a a Return # the second (&A) item: the about box
until_true_clock 20 inside || fail "the about box is not wholly inside the output (its face at $(face_box))"
echo "the about box lies inside the output, at $(face_box)"
xdotool key Return # its OK button
until_true_clock 20 covered || fail "the about box stayed after OK"
running || fail "OK in the about box ended the program"
ends_with_esc "the about box closed by OK"
echo "PASS"
