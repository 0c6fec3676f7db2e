#!/usr/bin/env bash
# The real program on weston's kiosk shell, which gives every window its output, natively
# through Qt's Wayland plugin, with one output and then with two (the shell puts every new
# window on the pointer's output, so the program starts with the pointer on either): every
# pixel of every output is the cover's, in picture and in animation mode; the picture dialog and the about box, asked from either
# output's menu, lie wholly inside an output, the others staying covered; once either has closed
# Esc reaches the cover without a click, and ends the program. Weston runs with its X11 back end in an Xvfb of its own, one X window per
# output, as in cover_weston_e2e.sh. Exits 77 (skipped) where weston, its kiosk shell or the
# tools are missing.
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

outputs=1
# Weston on an X screen of exactly its outputs' size, side by side.
start_weston() { # OUTPUTS
    outputs=$1
    weston_stop
    [ -n "$xvfb_pid" ] && stop_xvfb
    start_xvfb -screen 0 $((1280 * outputs))x800x24 -ac
    weston_start --width=1280 --height=800 --output-count="$outputs" --shell=kiosk-shell.so --no-config
    until_true_clock 20 outputs_up || fail "weston did not start"
    # Weston places its outputs side by side; the X windows showing them all start at the origin.
    [ "$outputs" -eq 1 ] || xdotool windowmove "$(output_window 1)" 1280 0 ||
        fail "the second output's window did not move"
}
output_window() { xwininfo -root -tree | awk -v n="screen$1\"" '$2 ~ /Weston/ && index($0, n) { print $1 }'; }
outputs_up() {
    local i
    [ -S "$WAYLAND_DISPLAY" ] || return 1
    for ((i = 0; i < outputs; i++)); do [ -n "$(output_window "$i")" ] || return 1; done
}

picture_program "$binary"
pointer_x=0 pointer_y=0
point() { pointer_x=$1 pointer_y=$2; xdotool mousemove "$1" "$2"; }
shot() { # shot OUTPUT(0|1) -> file name of that output's picture, the pointer's square painted over
    local f="$work/shot$(date +%s%N)-$1.png" x=$((1280 * $1))
    import -window root -crop "1280x800+$x+0" +repage -quality 10 "$f" || return 1
    convert "$f" -fill "#$picture" -draw "rectangle $((pointer_x - x - 2)),$((pointer_y - 2)) $((pointer_x - x + 33)),$((pointer_y + 33))" \
        -quality 10 "$f" && echo "$f"
}
# The rectangle (WxH+X+Y) the face colour of the program's own windows takes on OUTPUT, if any.
face_box() {
    local f
    f=$(shot "$1") || return 1
    convert "$f" -fill black +opaque "#efefef" -fill white -opaque "#efefef" -format '%@' info:
}
# A window of the program's (a dialog) in sight on OUTPUT, none of it at an edge of the output.
inside() {
    local box w h x y
    box=$(face_box "$1") || return 1
    IFS='x+' read -r w h x y <<<"$box"
    [ "$w" -gt 100 ] && [ "$h" -gt 50 ] && [ "$x" -gt 0 ] && [ "$y" -gt 0 ] &&
        [ $((x + w)) -lt 1280 ] && [ $((y + h)) -lt 800 ]
}
covered() {
    local i
    for ((i = 0; i < outputs; i++)); do only_colour "$i" "$picture" || return 1; done
}
uncovered() {
    local i
    for ((i = 0; i < outputs; i++)); do only_colour "$i" "$picture" || echo "output $i: $(colours "$i" | head -3 | tr '\n' ' ')"; done
}
open_menu() { # OUTPUT
    local x=$((1280 * $1))
    point $((x + 639)) 400 && sleep 0.05 && point $((x + 640)) 400 && sleep 0.05 && xdotool click 3
    until_true_clock 20 not_pixel "$1" 700 420 "$picture" || fail "a right click on output $1 opened no menu"
}
start() { # POINTER_X: the shell puts new windows on the output the pointer is on
    point "$1" 790
    (cd "$work/app" && exec env -u DISPLAY QT_QPA_PLATFORM=wayland ./pavonel) >"$work/pavonel.log" 2>&1 &
    app_pid=$!
    until_true_clock 20 covered || fail "not every output is all the picture's: $(uncovered)"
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
stars_everywhere() {
    local i
    for ((i = 0; i < outputs; i++)); do star_field "$i" || return 1; done
}
# Every output but $1 is all the picture's.
others_covered() {
    local i
    for ((i = 0; i < outputs; i++)); do [ "$i" -eq "$1" ] || only_colour "$i" "$picture" || return 1; done
}
# The picture dialog, then the about box, asked from the menu of OUTPUT's cover, the program
# started with the pointer at POINTER_X. The shell puts a dialog on the output of the window it
# belongs to: the cover with the keys, on the output the pointer was on at the start.
dialogs() { # OUTPUT POINTER_X
    local on=$(($2 / 1280))
    start "$2"
    open_menu "$1"
    xdotool key g # "背景画像を選択する(&G)..."
    until_true_clock 20 inside "$on" || fail "the picture dialog is not wholly inside output $on (its face at $(face_box "$on"))"
    others_covered "$on" || fail "an output went uncovered while the dialog was up: $(uncovered)"
    echo "the picture dialog asked from output $1 lies inside output $on, at $(face_box "$on"), the others covered"
    xdotool key Escape # cancels the dialog
    until_true_clock 20 covered || fail "the cancelled dialog stayed: $(uncovered)"
    running || fail "Esc in the dialog ended the program"
    ends_with_esc "the picture dialog was cancelled"

    start "$2"
    open_menu "$1"
    xdotool key a a Return # the second (&A) item: the about box
    until_true_clock 20 inside "$on" || fail "the about box is not wholly inside output $on (its face at $(face_box "$on"))"
    others_covered "$on" || fail "an output went uncovered while the about box was up: $(uncovered)"
    echo "the about box asked from output $1 lies inside output $on, at $(face_box "$on"), the others covered"
    xdotool key Return # its OK button
    until_true_clock 20 covered || fail "the about box stayed after OK: $(uncovered)"
    running || fail "OK in the about box ended the program"
    ends_with_esc "the about box closed by OK"
}

start_weston 1
echo "weston's kiosk shell, one output"
dialogs 0 1270

start_weston 2
echo "weston's kiosk shell, two outputs"
# Started with the pointer on the first output, then on the second: each output covered.
start 1270
echo "started with the pointer on the first output: every pixel of both outputs is the picture"
ends_with_esc "a start on the first output"
start 1290
echo "started with the pointer on the second output: every pixel of both outputs is the picture"
ends_with_esc "a start on the second output"
# The animation asked from the second output's menu: new covers, all star fields.
start 1270
open_menu 1
xdotool key a Return # the first of the two (&A) commands: the animation
until_true_clock 20 stars_everywhere || fail "animation mode: not every output is the star field's: $(colours 0 | head -3 | tr '\n' ' ')/ $(colours 1 | head -3 | tr '\n' ' ')"
echo "animation mode: every pixel of both outputs is the star field's"
ends_with_esc "the animation was started"
# The menus of the covers beside the one with the keys, on either output.
dialogs 1 1270
dialogs 0 $((1280 + 1270))
echo "PASS"
