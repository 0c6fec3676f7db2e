#!/usr/bin/env bash
# The transparency notice follows the window system: with a compositing manager on the screen
# (here a stand-in that owns _NET_WM_CM_S0) the command says nothing; once it is gone, the next
# start says once that nothing shows through. Exits 77 (skipped) where Xvfb or xdotool is missing.
#   compositor_e2e.sh <pavonel binary> <cmowner binary>
set -uo pipefail
binary=$1
cmowner=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
need_tools "scripts/setup installs xvfb, xdotool and x11-utils" Xvfb xdotool xwininfo

start_xvfb -noreset -screen 0 1280x800x24

copy_program "$binary" "$work"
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
    until_true 20 menu_open || fail "a right click opened no menu"
    xdotool key t
    until_true 20 grep -q $'^Transparent=1\r$' "$ini" || fail "Transparent=1 was not written"
    until_true 20 menu_closed || fail "the menu stayed open"
    # Waits long for a notice that should come ($1 = yes), briefly for one that should not.
    local told=no limit=2
    [ "$1" = yes ] && limit=20
    until_true "$limit" notice_up && told=yes
    [ "$told" = yes ] && xdotool key Return && until_true 20 bash -c '! xdotool search --onlyvisible --name "^Pavonel$"'
    xdotool mousemove 640 400 key Escape
    until_true 20 bash -c "! kill -0 $app_pid" || fail "Esc did not end the program"
    wait "$app_pid"
    app_pid=
    echo "$told"
}

"$cmowner" >"$work/cm.out" &
cm_pid=$!
pids+=($cm_pid)
until_true 20 grep -qx ready "$work/cm.out" || fail "the stand-in compositing manager did not start"
[ "$(transparency_told no | tail -1)" = no ] || fail "told with a compositing manager running"
echo "with a compositing manager: nothing said"

kill "$cm_pid"
wait "$cm_pid" 2>/dev/null
unset 'pids[-1]'
[ "$(transparency_told yes | tail -1)" = yes ] || fail "not told without a compositing manager"
echo "without one: told"
echo "PASS"
