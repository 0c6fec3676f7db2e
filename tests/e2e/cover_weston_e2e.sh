#!/usr/bin/env bash
# The real program on a Wayland compositor without the layer shell (weston's desktop shell, two
# outputs), natively through Qt's Wayland plugin: there the covers ask xdg-shell for the
# full-screen state on their output and the dialogs are transient for them. Weston runs with its
# X11 back end in an Xvfb of its own, one X window per output: xdotool's pointer and keys reach it
# as a seat's, and the screenshots of the X screen are what weston drew. Every pixel of both
# outputs is the cover's in picture and in animation mode, the panel included; a right click
# opens the menu on the output clicked; the transparency command writes "Transparent=1" at once
# and the cover still takes the clicks; the picture dialog and the about box show above the
# cover they were asked from, on either output, the other output's cover staying up; a letter
# leaves it running; Esc ends it. Exits 77 (skipped) where weston or the tools
# are missing.
#   cover_weston_e2e.sh <pavonel binary>
set -uo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
need_tools "scripts/setup installs weston, xvfb, xdotool, imagemagick" \
    weston weston-info Xvfb xdotool xwininfo convert import setpriv
need_qt_wayland

# Weston is a client of the Xvfb beneath it: it goes first, and is waited for.
cleanup() {
    signal_children TERM $app_pid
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

# Two outputs of 1280x800, side by side on an X screen of exactly their size.
start_xvfb -screen 0 2560x800x24 -ac

weston_start --width=1280 --height=800 --output-count=2 --no-config
output_window() { xwininfo -root -tree | awk -v n="screen$1\"" '$2 ~ /Weston/ && index($0, n) { print $1 }'; }
outputs_up() { [ -S "$WAYLAND_DISPLAY" ] && [ -n "$(output_window 0)" ] && [ -n "$(output_window 1)" ]; }
until_true_clock 20 outputs_up || fail "weston did not start"
# Weston places its outputs side by side; the X windows showing them all start at the origin.
xdotool windowmove "$(output_window 1)" 1280 0 || fail "the second output's window did not move"
globals=$(weston-info 2>&1) || fail "weston-info: $globals"
echo "$globals" | grep -q "'xdg_wm_base'" || fail "weston offers no xdg-shell"
# The case under test: no layer shell, so the covers take the xdg-shell path.
! echo "$globals" | grep -q "'zwlr_layer_shell_v1'" || fail "weston offers the layer shell"
[ "$(echo "$globals" | grep -c "'wl_output'")" -eq 2 ] || fail "weston has not two outputs"
echo "weston with two outputs, xdg-shell and no layer shell"

picture_program "$binary"

# Weston draws the pointer's sprite into its outputs; it rests where the test put it last, and
# that square is left out of the checks.
pointer_x=0 pointer_y=0
point() { pointer_x=$1 pointer_y=$2; xdotool mousemove "$1" "$2"; }
# A move away and back first: a surface that appeared under the resting pointer gets it then.
click() {
    point "$(($1 - 1))" "$2" && sleep 0.05 && point "$1" "$2" && sleep 0.05 &&
        xdotool click "$([ "$3" = right ] && echo 3 || echo 1)"
}
shot() { # shot OUTPUT(0|1) -> file name of that output's picture, the pointer's square cut out
    local f="$work/shot$(date +%s%N)-$1.png" x=$((1280 * $1))
    import -window root -crop "1280x800+$x+0" +repage -quality 10 "$f" || return 1
    convert "$f" -fill "#$picture" -draw "rectangle $((pointer_x - x - 2)),$((pointer_y - 2)) $((pointer_x - x + 33)),$((pointer_y + 33))" \
        -quality 10 "$f" && echo "$f"
}
# Nearly black all over: the picture drawn at the lowest opacity over the compositor's black.
dimmed() {
    local count hex
    while read -r count hex; do
        [ "$hex" = "$picture" ] && [ "$count" -le 1296 ] && continue
        [ $((16#${hex:0:2})) -le 4 ] && [ $((16#${hex:2:2})) -le 4 ] && [ $((16#${hex:4:2})) -le 4 ] || return 1
    done < <(colours "$1")
}
both() { "$1" 0 "${@:2}" && "$1" 1 "${@:2}"; }
# The face colour of the program's own windows, in more than a menu's share of an output.
face() { [ "$(colours "$1" | awk '$2 == "efefef" { print $1 }')" -gt 20000 ] 2>/dev/null; }
no_face() { ! face "$1"; }
# Weston gives the keys back to the cover once a closed box has faded out, and a key pressed
# before then is lost: the about command's key is pressed in the open menu again until the box
# shows on OUTPUT (a key more reaches the cover or the box, which take none).
about_by_key() { # OUTPUT
    local deadline=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$deadline" ]; do
        xdotool key a # "バージョン情報(&A)..."
        until_true_clock 2 face "$1" && return 0
    done
    return 1
}

point 1270 790
(cd "$work/app" && exec env -u DISPLAY QT_QPA_PLATFORM=wayland ./pavonel) >"$work/pavonel.log" 2>&1 &
app_pid=$!
until_true_clock 20 both only_colour "$picture" ||
    fail "picture mode: the outputs are not all the picture's: $(colours 0 | head -3 | tr '\n' ' ')/ $(colours 1 | head -3 | tr '\n' ' ')"
echo "picture mode: every pixel of both outputs is the picture, the panel's included"

click 640 400 right
until_true_clock 20 not_pixel 0 700 420 "$picture" || fail "a right click opened no menu"
xdotool key Escape # closes the menu, not the program
until_true_clock 20 both only_colour "$picture" || fail "the menu stayed"
running || fail "Esc in the menu ended the program"
click $((1280 + 640)) 300 right
until_true_clock 20 not_pixel 1 700 320 "$picture" || fail "a right click on the second output opened no menu there"
xdotool key Escape
until_true_clock 20 both only_colour "$picture" || fail "the menu on the second output stayed"
echo "a right click opens the menu above the cover of the output clicked"

click 640 400 right
until_true_clock 20 not_pixel 0 700 420 "$picture" || fail "no menu for the transparency command"
xdotool key t # "背景を透明にする(&T)"
transparent() { grep -q $'^Transparent=1\r$' "$ini"; }
until_true_clock 20 transparent || fail "Transparent=1 was not written: $(cat "$ini")"
# Weston's desktop shell puts black beneath a full-screen window: the desktop cannot show.
until_true_clock 20 both dimmed || fail "the cover did not turn translucent: $(colours 0 | head -3 | tr '\n' ' ')"
click 640 400 right
until_true_clock 20 not_pixel 0 700 420 "$(pixel 0 5 5)" || fail "a right click on the translucent cover opened no menu"
xdotool key t
opaque() { grep -q $'^Transparent=0\r$' "$ini"; }
until_true_clock 20 opaque || fail "Transparent=0 was not written: $(cat "$ini")"
until_true_clock 20 both only_colour "$picture" || fail "the cover did not come back opaque"
echo "the transparency command writes Transparent=1 at once; the translucent cover takes the clicks"

click 640 400 right
until_true_clock 20 not_pixel 0 700 420 "$picture" || fail "no menu for the picture dialog"
xdotool key g # "背景画像を選択する(&G)..."
until_true_clock 20 face 0 || fail "the picture dialog did not show above the cover"
xdotool key Escape
until_true_clock 20 no_face 0 || fail "the cancelled dialog stayed"
running || fail "Esc in the dialog ended the program"
# Weston lowers the covers of a dialog's output while it is up, and raises them again once it
# has faded out.
until_true_clock 20 both only_colour "$picture" || fail "the covers did not come back over the panel after the dialog"
# Asked from the second output's cover, above that cover, with the first output's left covered.
click $((1280 + 640)) 300 right
until_true_clock 20 not_pixel 1 700 320 "$picture" || fail "no menu on the second output for the picture dialog"
xdotool key g
until_true_clock 20 face 1 || fail "the picture dialog asked from the second output did not show above its cover"
only_colour 0 "$picture" || fail "the first output's cover went down for a dialog on the second: $(colours 0 | head -3 | tr '\n' ' ')"
xdotool key Escape
until_true_clock 20 no_face 1 || fail "the cancelled dialog on the second output stayed"
until_true_clock 20 both only_colour "$picture" || fail "the covers did not come back over the panel after the dialog"
echo "the picture dialog shows above the cover it was asked from, on either output; cancelled, it goes"

click 640 400 right
until_true_clock 20 not_pixel 0 700 420 "$picture" || fail "no menu for the animation"
xdotool key a Return # the first of the two (&A) commands: the animation
until_true_clock 20 both star_field ||
    fail "animation mode: the outputs are not all the star field's: $(colours 0 | head -3 | tr '\n' ' ')/ $(colours 1 | head -3 | tr '\n' ' ')"
echo "animation mode: every pixel of both outputs is the star field's"

# At places no dot can reach before the click lands: a click on a dot opens nothing.
star_click 1 1280 click || fail "a right click on the second star field opened no menu (at $star_click_at)"
about_by_key 1 || fail "the about box asked from the second output did not show above its cover"
star_field 0 || fail "the first output's cover went down for the about box on the second: $(colours 0 | head -3 | tr '\n' ' ')"
xdotool key Return # its OK button
until_true_clock 20 no_face 1 || fail "the about box on the second output stayed after OK"
until_true_clock 20 both star_field || fail "the star field did not come back on both outputs"
star_click 0 0 click || fail "a right click on the star field opened no menu (at $star_click_at)"
about_by_key 0 || fail "the about box did not show above the cover"
star_field 1 || fail "the second output's cover went down for the about box on the first: $(colours 1 | head -3 | tr '\n' ' ')"
xdotool key Return
until_true_clock 20 no_face 0 || fail "the about box stayed after OK"
echo "the about box shows above the cover it was asked from, on either output, and closes with OK"

# The keys come back to the cover once the closed box has faded from the screen.
until_true_clock 20 both star_field || fail "the star field did not come back after the about box"
xdotool key a
sleep 0.3 # a key that would end it would have done so by now
running || fail "a letter key ended the program"
# Esc is pressed again while the program runs: one pressed before the keys came back is lost.
gone() { ! running; }
for ((try = 1; try <= 10; try++)); do
    xdotool key Escape
    until_true_clock 3 gone && break
done
gone || fail "Esc did not end the program (the keys did not come back to the cover)"
wait "$app_pid"
status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "a letter key leaves it running; Esc ends it"
echo "PASS"
