#!/usr/bin/env bash
# What of another program's window, lying beneath the covers and beneath the about box, shows
# while the box opens, is moved (five jumps of 100 px, as a program's move), is dragged by its
# title bar (twenty steps of 10 px) and closes, on two monitors under a window manager: frames
# in which any of its pixels showed on the monitor of the box, and how many at most. Under a
# compositing manager the box is seen through a hole in the covers that follows it: this is
# how well it keeps up. Ideally never shown. Logged, never a test.
# Run on demand after a build:  bench/dialogbench.sh metacity|mutter|kwin_x11|openbox|... [build-dir]
set -uo pipefail
wm=${1:?a window manager}
case $wm in metacity | mutter | kwin_x11 | xfwm4)
    if [ -z "${PAVONEL_BENCH_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
        PAVONEL_BENCH_BUS=1 exec dbus-run-session -- "$0" "$@"
    fi
    ;;
esac
top=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$top/build}
source "$top/tests/e2e/lib.sh"
source "$top/bench/measure.sh"
need_tools "scripts/setup installs it" Xvfb xdotool xwininfo xprop xrandr xmessage convert "$wm"
shows="$build/bench/showsthrough"
[ -x "$shows" ] || { echo "build the benchmarks first ($shows)"; exit 1; }
start_xvfb -noreset -screen 0 3840x1080x24
[ -n "${PAVONEL_BENCH_BUS:-}" ] && dbus-update-activation-environment DISPLAY
xrandr --setmonitor A 1920/508x1080/286+0+0 screen >/dev/null
xrandr --setmonitor B 1920/508x1080/286+1920+0 none >/dev/null
export HOME="$work/home"
mkdir -p "$HOME"
case $wm in
mutter) mutter --x11 --replace >"$work/wm.log" 2>&1 & ;;
*) "$wm" >"$work/wm.log" 2>&1 & ;;
esac
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
until_true 30 wm_running || fail "$wm did not start"
# The other program's window, magenta, over nearly all of monitor B.
xmessage -bg '#FF00FF' -fg '#FF00FF' -geometry 1900x1060+1930+10 " " >/dev/null 2>&1 &
pids+=($!)
until_true 20 sh -c "xdotool search --onlyvisible --class xmessage | grep -q ."
convert -size 64x48 "xc:#3366CC" "BMP3:$work/blue.bmp"
copy_program "$build/src/pavonel" "$work"
settings "$work" "Transparent=0" "Image=$work/blue.bmp" "Text=0"
(cd "$work" && QT_QPA_PLATFORM=xcb exec ./pavonel) >"$work/pavonel.log" 2>&1 &
app_pid=$!
until_true 20 sh -c "[ \$(xdotool search --onlyvisible --name '^Form1\$' | wc -l) -ge 2 ]" || fail "no covers"
sleep 2
B=1920x1080+1920+0
at() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}'; }
echo "== $wm"
echo "the about box opens:    $("$shows" FF00FF 3000 $B -- sh -c 'xdotool mousemove 2880 540 click 3; sleep 0.5; xdotool key a a Return')"
box=$(xdotool search --onlyvisible --name 'バージョン情報' | head -1)
[ -n "$box" ] || fail "no about box"
read -r x y < <(at "$box")
echo "it moves:               $("$shows" FF00FF 3000 $B -- sh -c "for i in 1 2 3 4 5; do xdotool windowmove $box \$(($x - 100 * \$i)) $y; sleep 0.1; done")"
read -r x y < <(at "$box")
tx=$((x + 100)) ty=$((y - 10))
echo "it is dragged:          $("$shows" FF00FF 3000 $B -- sh -c "xdotool mousemove $tx $ty mousedown 1; for i in \$(seq 1 20); do xdotool mousemove \$(($tx + 10 * \$i)) $ty; sleep 0.03; done; xdotool mouseup 1")"
read -r x2 y2 < <(at "$box")
[ "$x2" != "$x" ] || echo "  (the drag did not move it: no title bar to drag here)"
echo "it closes (Return):     $("$shows" FF00FF 3000 $B -- xdotool key Return)"
xdotool key Escape
until_true 20 app_gone || kill "$app_pid"
app_pid=
