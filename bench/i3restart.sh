#!/usr/bin/env bash
# How long the monitors lie bare after i3's restart key (Alt+Shift+R), on two Xvfb monitors with
# the packaged configuration, with another program's full-screen window on each monitor or
# without: each restart is watched by x11covered from the key's press, once over both whole
# monitors as the desktop end-to-end test watches (whose reads of 16 MB a frame keep the X server
# busy and so stretch i3's own restart), once over three rows of pixels across the screen (the
# middle, and the bottom where i3bar lies), which costs the server next to nothing. With
# PAVONEL_BENCH_FLOOR=1 the covers are bench/restackfloor's instead of the program's: two bare
# windows that the server fills itself and a client that raises them at every event, the least
# any program's covers could take.
# Run on demand after a build:  bench/i3restart.sh [build-dir] [runs] [fulls|bare]
#   (default: 20 runs, with full-screen windows)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${2:-20}
fulls=${3:-fulls}
source "$top/tests/e2e/lib.sh"
source "$top/bench/measure.sh"
need_tools "scripts/setup installs it" Xvfb xdotool xprop xrandr convert i3
covered=$build/tests/e2e/x11covered
popup=$build/tests/e2e/x11popup

start_xvfb -noreset -screen 0 3840x1080x24
xrandr --setmonitor A 1920/508x1080/286+0+0 screen >/dev/null
xrandr --setmonitor B 1920/508x1080/286+1920+0 none >/dev/null
export HOME="$work/home"
mkdir -p "$HOME/.config/i3"
cp /etc/i3/config "$HOME/.config/i3/config"
i3 >"$work/wm.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
until_true 30 wm_running || fail "i3 did not start"

blue=3366CC
if [ "${PAVONEL_BENCH_FLOOR:-0}" = 1 ]; then
    "$build/bench/restackfloor" "$blue" 0 0 1920 1080 1920 0 1920 1080 >"$work/floor.log" 2>&1 &
    app_pid=$!
    what="restackfloor's bare windows"
else
    convert -size 64x48 "xc:#$blue" "BMP3:$work/blue.bmp"
    copy_program "$build/src/pavonel" "$work/app"
    settings "$work/app" Transparent=0 "Image=$work/blue.bmp" Text=0
    (cd "$work/app" && QT_QPA_PLATFORM=xcb exec ./pavonel) >"$work/pavonel.log" 2>&1 &
    app_pid=$!
    what="the program's covers"
fi
whole=(1920x1080+0+0 1920x1080+1920+0)
rows=(3840x1+0+5 3840x1+0+540 3840x1+0+1070)
until_true 30 "$covered" "$blue" 0 0 "${whole[@]}" -- true || fail "not covered at start"
if [ "$fulls" = fulls ]; then
    for at in A B; do
        left=300
        [ "$at" = B ] && left=2220
        i3-msg "focus output $at" >/dev/null
        "$popup" fullscreen "$left" 200 400 300 FF0000 >"$work/full-$at.log" 2>&1 &
        pids+=($!)
        until_true 20 grep -q '^0x' "$work/full-$at.log" || fail "no full-screen window on $at"
    done
fi
until_true 30 "$covered" "$blue" 0 0 "${whole[@]}" -- true || fail "not covered with the windows"
# The figures of one restart: ms from the key to the last frame seen bare, and how long the
# frames seen bare lasted in all.
restart() {
    local out
    out=$("$covered" "$blue" 1000 20000 "$@" -- xdotool key alt+shift+r 2>/dev/null) ||
        fail "not covered after a restart: $out"
    echo "$out" | awk '/never uncovered/ {print 0, 0; exit} /uncovered until/ {print $3, $8; exit}'
}
stats() { sort -n | awk '{v[NR] = $1} END {printf "median %s ms, worst %s ms (%d runs):", v[int((NR + 1) / 2)], v[NR], NR;
    for (i = 1; i <= NR; i++) printf " %s", v[i]; print ""}'; }
heavy=() light=()
for ((i = 1; i <= runs; i++)); do
    heavy+=("$(restart "${whole[@]}")")
    sleep 0.5
    light+=("$(restart "${rows[@]}")")
    sleep 0.5
done
echo "== i3 restart key, $fulls, $what"
for watch in heavy light; do
    declare -n figures=$watch
    [ "$watch" = heavy ] && echo "watched over both whole monitors:" || echo "watched over three rows:"
    echo "  ms from the key to the last frame seen bare: $(printf '%s\n' "${figures[@]}" | awk '{print $1}' | stats)"
    echo "  ms bare in all:                              $(printf '%s\n' "${figures[@]}" | awk '{print $2}' | stats)"
done
