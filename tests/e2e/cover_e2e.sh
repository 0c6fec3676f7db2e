#!/usr/bin/env bash
# The real program under a virtual X server, driven as a person would: it covers the screen, a
# right click opens the menu, the transparency command writes "Transparent=1" at once, a letter
# leaves it running, Esc ends it. Exits 77 (skipped) where Xvfb or xdotool is missing.
#   cover_e2e.sh <pavonel binary>
set -uo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
need_tools "scripts/setup installs xvfb, xdotool and x11-utils" Xvfb xdotool xwininfo xprop

start_xvfb -screen 0 1280x800x24

copy_program "$binary" "$work"
ini="$work/$(id -un)/Pavonel.ini"
(cd "$work" && exec ./pavonel) >"$work/pavonel.log" 2>&1 &
app_pid=$!

until_true 20 window_up || fail "no cover window appeared: $(cat "$work/pavonel.log")"
win=$(xdotool search --onlyvisible --name '^Form1$' | head -1)
geometry=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x "," y "," w "x" h}')
[ "$geometry" = "0,0,1280x800" ] || fail "the window does not cover the screen: $geometry"
xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the window asks for a taskbar entry: $(xprop -id "$win" _NET_WM_STATE)"
[ -f "$ini" ] || fail "no settings file at $ini"
echo "covers the screen ($geometry) and keeps out of the taskbar"

xdotool mousemove 640 400 click 3
until_true 20 menu_open || fail "a right click opened no menu"
echo "a right click opens the menu"

xdotool key t # "背景を透明にする(&T)"
transparent() { grep -q $'^Transparent=1\r$' "$ini"; }
until_true 20 transparent || fail "Transparent=1 was not written: $(cat "$ini")"
until_true 20 menu_closed || fail "the menu stayed open"
# The opacity follows the settings write: under load it may come a moment later.
opacity_set() { xprop -id "$win" _NET_WM_WINDOW_OPACITY | grep -q '= 16843009'; }
until_true 20 opacity_set ||
    fail "opacity is not 1 of 255: $(xprop -id "$win" _NET_WM_WINDOW_OPACITY)"
echo "the transparency command wrote Transparent=1 and set opacity 1/255"

# A bare X server has no compositing manager: the program says once that nothing shows through.
until_true 20 notice_up || fail "no notice that nothing shows through without a compositor"
xdotool key Return
until_true 20 notice_gone || fail "Return did not close the notice"
echo "without a compositing manager it says so, once"

xdotool mousemove 640 400 key a
# The menu a right click opens comes after the letter has been handled.
xdotool click 3
until_true 20 menu_open || { running || fail "a letter key ended the program"; fail "a right click opened no menu"; }
xdotool key Escape
until_true 20 menu_closed || fail "Esc did not close the menu"
kill -0 "$app_pid" 2>/dev/null || fail "a letter key ended the program"
window_up >/dev/null || fail "a letter key closed the window"
echo "a letter key leaves it running"

xdotool key Escape
ended_by_esc
echo "Esc ends it"
echo "PASS"
