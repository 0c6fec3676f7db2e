#!/usr/bin/env bash
# Time from the program's start to both monitors covered, on two Xvfb monitors under a window
# manager run as the desktop end-to-end test runs it (kwin_x11 and metacity in a session bus of
# their own), the first start in a fresh home folder as the test's is. Beside each start: when
# the covers held the picture themselves (drawn), so that what the program takes and what a
# compositor takes to show it are told apart; and the window manager's own share, two bare
# override-redirect windows that the X server fills as they map (bench/mapfloor).
# The screen is read one pixel at a time: reading whole monitors as fast as the server answers
# (as tests/e2e/tools/x11covered does) slows a compositor's frames, which go through the same
# X server, and stretches the figure it measures.
# Run on demand after a build:  bench/wmstart.sh [build-dir] [runs] [wm...]
#   (default: 10 runs under kwin_x11 and openbox; PAVONEL_BENCH_TEXT=1 with the band,
#   PAVONEL_BENCH_SETTLE=0 starting as soon as the window manager has said it runs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${2:-10}
shift $(($# > 2 ? 2 : $#))
wms=("$@")
[ ${#wms[@]} -gt 0 ] || wms=(kwin_x11 openbox)

if [ -z "${PAVONEL_BENCH_WM:-}" ]; then
    for wm in "${wms[@]}"; do
        case $wm in kwin_x11 | metacity | xfwm4) bus=(dbus-run-session --) ;; *) bus=() ;; esac
        PAVONEL_BENCH_WM=$wm "${bus[@]}" "$0" "$build" "$runs"
    done
    exit 0
fi
wm=$PAVONEL_BENCH_WM
source "$top/tests/e2e/lib.sh"
source "$top/bench/measure.sh"
need_tools "scripts/setup installs it" Xvfb xdotool xprop xrandr convert "$wm"

start_xvfb -noreset -screen 0 3840x1080x24
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && dbus-update-activation-environment DISPLAY
xrandr --setmonitor A 1920/508x1080/286+0+0 screen >/dev/null
xrandr --setmonitor B 1920/508x1080/286+1920+0 none >/dev/null
export HOME="$work/home"
mkdir -p "$HOME"
if [ "$wm" = i3 ]; then
    mkdir -p "$HOME/.config/i3"
    cp /etc/i3/config "$HOME/.config/i3/config"
fi
"$wm" >"$work/wm.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
until_true 30 wm_running || fail "$wm did not start"
sleep "${PAVONEL_BENCH_SETTLE:-2}" # its own start settled (a compositor's first frames)

blue=3366CC
convert -size 64x48 "xc:#$blue" "BMP3:$work/blue.bmp"
copy_program "$build/src/pavonel" "$work/app"
settings "$work/app" Transparent=0 "Image=$work/blue.bmp" "Text=${PAVONEL_BENCH_TEXT:-0}"
echo "== $wm: ms from the start: mapped, drawn (both covers hold the picture), covered (both monitors show it); bare windows: ms from the map to the screen showing each"
for ((i = 1; i <= runs; i++)); do
    read -r app_pid mapped painted covered drawn < <(cd "$work/app" &&
        "$build/bench/startwatch" 960 100 "$blue" 2880 100 "$blue" 8 10000 -- ./pavonel)
    kill "$app_pid"
    until_true 20 app_gone || kill -9 "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    sleep 1
    read -r bare_a bare_b < <("$build/bench/mapfloor" 0 0 1920 0 1920 1080 "$blue" 10000)
    echo "$wm run $i: $mapped $drawn $painted   bare windows: $bare_a $bare_b"
    sleep 1
done
