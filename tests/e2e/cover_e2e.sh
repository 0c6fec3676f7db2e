#!/usr/bin/env bash
# The real program under a virtual X server, driven as a person would: it covers the screen, a
# right click opens the menu, the transparency command writes "Transparent=1" at once, a letter
# leaves it running, Esc ends it. Exits 77 (skipped) where Xvfb or xdotool is missing.
#   cover_e2e.sh <pavonel binary>
set -uo pipefail
binary=$1
for tool in Xvfb xdotool xwininfo xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/setup installs xvfb, xdotool and x11-utils)"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Polls a condition every 50 ms for at most $1 seconds.
until_true() {
    local limit=$(($1 * 20)); shift
    for ((i = 0; i < limit; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

# Xvfb picks a free display itself and writes its number.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
read -r -t 20 display <"$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"

# The program keeps its settings beneath its own folder: run a copy in the throwaway one.
cp "$binary" "$work/pavonel"
ini="$work/$(id -un)/Pavonel.ini"
(cd "$work" && exec ./pavonel) >"$work/pavonel.log" 2>&1 &
app_pid=$!

window_up() { xdotool search --onlyvisible --name '^Form1$'; }
until_true 20 window_up || fail "no cover window appeared: $(cat "$work/pavonel.log")"
win=$(xdotool search --onlyvisible --name '^Form1$' | head -1)
geometry=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x "," y "," w "x" h}')
[ "$geometry" = "0,0,1280x800" ] || fail "the window does not cover the screen: $geometry"
xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the window asks for a taskbar entry: $(xprop -id "$win" _NET_WM_STATE)"
[ -f "$ini" ] || fail "no settings file at $ini"
echo "covers the screen ($geometry) and keeps out of the taskbar"

# Override-redirect popups are the menu: count the mapped ones of the root's children.
popups() { xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r id; do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
            xwininfo -id "$id" | grep -q 'IsViewable' && echo "$id"
    done | wc -l; }
menu_open() { [ "$(popups)" -gt 0 ]; }
menu_closed() { [ "$(popups)" -eq 0 ]; }
xdotool mousemove 640 400 click 3
until_true 10 menu_open || fail "a right click opened no menu"
echo "a right click opens the menu"

xdotool key t # "背景を透明にする(&T)"
transparent() { grep -q $'^Transparent=1\r$' "$ini"; }
until_true 5 transparent || fail "Transparent=1 was not written: $(cat "$ini")"
until_true 5 menu_closed || fail "the menu stayed open"
xprop -id "$win" _NET_WM_WINDOW_OPACITY | grep -q '= 16843009' ||
    fail "opacity is not 1 of 255: $(xprop -id "$win" _NET_WM_WINDOW_OPACITY)"
echo "the transparency command wrote Transparent=1 and set opacity 1/255"

# A bare X server has no compositing manager: the program says once that nothing shows through.
notice_up() { xdotool search --onlyvisible --name '^Pavonel$'; }
until_true 5 notice_up || fail "no notice that nothing shows through without a compositor"
xdotool key Return
notice_gone() { ! notice_up; }
until_true 5 notice_gone || fail "Return did not close the notice"
echo "without a compositing manager it says so, once"

xdotool mousemove 640 400 key a
sleep 0.3 # a key that would end it would have done so by now
kill -0 "$app_pid" 2>/dev/null || fail "a letter key ended the program"
window_up >/dev/null || fail "a letter key closed the window"
echo "a letter key leaves it running"

xdotool key Escape
gone() { ! kill -0 "$app_pid" 2>/dev/null; }
until_true 10 gone || fail "Esc did not end the program"
wait "$app_pid"
status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/pavonel.log")"
echo "Esc ends it"
echo "PASS"
