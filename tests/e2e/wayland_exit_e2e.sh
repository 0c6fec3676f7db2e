#!/usr/bin/env bash
# Esc ends the program on a headless Wayland compositor (sway) every time, run after run: the
# program is started, covers the output, is switched to the star field and sent Esc, again and
# again; each run must end within 10 s with status 0. An ending that hangs in the window
# system's teardown does so only now and then, hence the repetition. Where gdb is installed, the
# stacks of a program that did not end are printed. Exits 77 (skipped) where sway or its tools
# are missing.
#   wayland_exit_e2e.sh <pavonel binary> <vpointer helper> [runs]
set -uo pipefail
binary=$1
vpointer=$2
runs=${3:-8}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/sway_session.sh"
sway_need_tools

cleanup() {
    signal_children KILL $app_pid
    sway_stop
    rm -rf "$work"
}

sway_start "$work" "$vpointer" 1280x800 || fail "no compositor"
picture_program "$binary"
shot() { # shot OUTPUT -> file name
    local f="$work/shot$(date +%s%N)-$1.png"
    sway_shot "$f" "$1" && echo "$f"
}
star_field() { # black with grey dots only
    local count hex
    while read -r count hex; do grey "$hex" || return 1; done < <(colours "$1")
}
gone() { ! running; }

for ((run = 1; run <= runs; run++)); do
    (cd "$work/app" && exec env QT_QPA_PLATFORM=wayland ./pavonel) >"$work/pavonel.log" 2>&1 &
    app_pid=$!
    until_true_clock 20 only_colour HEADLESS-1 "$picture" || fail "run $run: the output was not covered"
    sway_click 640 400 right
    until_true_clock 20 not_pixel HEADLESS-1 700 420 "$picture" || fail "run $run: a right click opened no menu"
    sway_choose a # the animation
    until_true_clock 20 star_field HEADLESS-1 || fail "run $run: no star field"
    sway_keys Escape
    if ! until_true_clock 20 gone; then
        command -v gdb >/dev/null &&
            gdb -p "$app_pid" -batch -ex "thread apply all bt" 2>/dev/null | grep '^#\|^Thread'
        fail "run $run: Esc took the windows down but the program did not end"
    fi
    wait "$app_pid"
    status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "run $run: the program ended with status $status"
done
echo "Esc ended the program in each of $runs runs"
echo "PASS"
