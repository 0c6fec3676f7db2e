#!/usr/bin/env bash
# The real program with a picture that comes slowly (on a named pipe): the cover is up over the
# whole screen at once, its menu and Esc work while the picture has not come, the picture covers
# the screen once it has; with a picture that never comes Esc still ends the program at once.
# Exits 77 (skipped) where a tool is missing.
#   slowpicture_e2e.sh <pavonel binary>
set -uo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
need_tools "scripts/setup installs the end-to-end tools" Xvfb xdotool xwininfo import convert

start_xvfb -noreset -screen 0 1280x800x24
shot() { import -window root "$work/shot.png" 2>/dev/null && echo "$work/shot.png"; }

picture_program "$binary" # $work/picture.bmp of colour $picture; ini names it
pipe="$work/pipe.bmp"
mkfifo "$pipe" || fail "no named pipe"
printf '[Pavonel]\r\nImage=%s\r\nText=0\r\n' "$pipe" >"$ini"

start() {
    (cd "$work/app" && QT_QPA_PLATFORM=xcb exec ./pavonel) >"$work/pavonel.log" 2>&1 &
    app_pid=$!
    until_true 20 window_up || fail "no cover window appeared: $(cat "$work/pavonel.log")"
}
# One colour over the whole screen, not the bare server's black: the cover's background.
background_only() {
    local c
    c=$(colours 0) || return 1
    [ "$(echo "$c" | wc -l)" -eq 1 ] && [ "$(echo "$c" | cut -d' ' -f2)" != 000000 ]
}

start
until_true_clock 20 background_only || fail "the cover does not cover the screen before its picture: $(colours 0 | head -3)"
echo "the cover is up over the whole screen while its picture has not come"

xdotool mousemove 640 400 click 3
until_true 20 menu_open || fail "a right click opened no menu while the picture had not come"
xdotool key Escape # closes the menu only
until_true 20 menu_closed || fail "Esc did not close the menu"
# A menu opened after that Esc shows that it did not end the program.
xdotool click 3
until_true 20 menu_open || fail "Esc on the menu ended the program, or a second right click opened no menu"
running || fail "Esc on the menu ended the program"
xdotool key Escape
until_true 20 menu_closed || fail "Esc did not close the second menu"
echo "the menu opens and closes while the picture has not come"

cat "$work/picture.bmp" >"$pipe" &
pids+=($!)
until_true_clock 20 only_colour 0 "$picture" || fail "the picture did not cover the screen once it came: $(colours 0 | head -3)"
echo "the picture covers the screen once it has come"
xdotool key Escape
ended_by_esc
echo "Esc ends it"

# A picture that never comes: Esc ends the program all the same.
start
until_true_clock 20 background_only || fail "the cover does not cover the screen before its picture"
xdotool mousemove 640 400 key Escape
ended_by_esc
echo "with a picture that never comes, Esc ends it"
echo "PASS"
