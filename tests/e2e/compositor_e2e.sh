#!/usr/bin/env bash
# The transparency notice follows the window system: with a compositing manager on the screen
# (here a stand-in that owns _NET_WM_CM_S0) the command says nothing; once it is gone, the next
# start says once that nothing shows through. Exits 77 (skipped) where Xvfb or xdotool is missing.
#   compositor_e2e.sh <pavonel binary> <cmowner binary>
set -uo pipefail
binary=$1
cmowner=$2
for tool in Xvfb xdotool xwininfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/setup installs xvfb, xdotool and x11-utils)"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cm_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$cm_pid" ] && kill "$cm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
until_true() {
    local limit=$(($1 * 20)); shift
    for ((i = 0; i < limit; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

mkfifo "$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
read -r -t 20 display <"$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"

popups() { xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r id; do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
            xwininfo -id "$id" | grep -q 'IsViewable' && echo "$id"
    done | wc -l; }
menu_open() { [ "$(popups)" -gt 0 ]; }
menu_closed() { [ "$(popups)" -eq 0 ]; }
notice_up() { xdotool search --onlyvisible --name '^Pavonel$'; }
cp "$binary" "$work/pavonel"
ini=$work/$(id -un)/Pavonel.ini

# Starts the program, chooses transparency, and tells whether the notice came.
transparency_told() {
    rm -rf "${ini%/*}"
    (cd "$work" && exec env -i PATH="$PATH" HOME="$work" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
        LANG=C ./pavonel) >"$work/pavonel.log" 2>&1 &
    app_pid=$!
    until_true 20 xdotool search --onlyvisible --name '^Form1$' ||
        fail "no cover window: $(cat "$work/pavonel.log")"
    xdotool mousemove 640 400 click 3
    until_true 10 menu_open || fail "a right click opened no menu"
    xdotool key t
    until_true 5 grep -q $'^Transparent=1\r$' "$ini" || fail "Transparent=1 was not written"
    until_true 5 menu_closed || fail "the menu stayed open"
    local told=no
    until_true 2 notice_up && told=yes
    [ "$told" = yes ] && xdotool key Return && until_true 5 bash -c '! xdotool search --onlyvisible --name "^Pavonel$"'
    xdotool mousemove 640 400 key Escape
    until_true 10 bash -c "! kill -0 $app_pid" || fail "Esc did not end the program"
    wait "$app_pid"
    app_pid=
    echo "$told"
}

"$cmowner" >"$work/cm.out" &
cm_pid=$!
until_true 10 grep -qx ready "$work/cm.out" || fail "the stand-in compositing manager did not start"
[ "$(transparency_told | tail -1)" = no ] || fail "told with a compositing manager running"
echo "with a compositing manager: nothing said"

kill "$cm_pid"
wait "$cm_pid" 2>/dev/null
cm_pid=
[ "$(transparency_told | tail -1)" = yes ] || fail "not told without a compositing manager"
echo "without one: told"
echo "PASS"
