#!/usr/bin/env bash
# Instructions per step of the program and of the X server, counted by callgrind, so that
# variants compare without the noise of CPU shares. Both run under callgrind; counting starts
# once the mode shows and lasts SECONDS (default 20). Per step = instructions / calls of the step:
# frmMain2::timStar_Timer (animation), frmMain::Timer1_Timer (picture mode with the band on) or
# the floor program's floorStep (floor); the paints are counted too, to show whether steps
# merged, and the image requests that carry pixels to the X server.
# Run on demand after a build:  bench/framecost.sh [build-dir] [WxH] [seconds] [mode]
# FRAMECOST_KEEP=folder keeps the callgrind files there for callgrind_annotate.
# FRAMECOST_POINTER: where the pointer rests while counting, as in bench/floorbench.sh: corner
# (the bottom right pixel, the default), centre, or none (left where the mode's click was).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
size=${2:-1920x1080}
seconds=${3:-20}
mode=${4:-animation}
case $mode in animation | picture | floor) ;; *) echo "framecost: unknown mode $mode" >&2; exit 2 ;; esac
pointer=${FRAMECOST_POINTER:-corner}
case $pointer in corner | centre | none) ;; *) echo "framecost: FRAMECOST_POINTER is corner, centre or none" >&2; exit 2 ;; esac
w=${size%x*}; h=${size#*x}
source "$top/tests/e2e/lib.sh"
source "$top/bench/measure.sh"
need_tools "scripts/setup installs it" Xvfb xdotool convert valgrind callgrind_control python3
cleanup() {
    stop_processes
    sleep 1
    [ -n "${FRAMECOST_KEEP:-}" ] && cp "$work"/*.out* "$FRAMECOST_KEEP"/ 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

convert -size 1920x1080 gradient:orange-purple -quality 90 "$work/picture.jpg"
cg="valgrind --tool=callgrind --instr-atstart=no"
# shellcheck disable=SC2206
xvfb_command=($cg "--callgrind-out-file=$work/x.out" Xvfb)
start_xvfb -screen 0 "${size}x24"
copy_program "$build/src/pavonel" "$work"
settings "$work" "Image=$work/picture.jpg" Text=0
if [ "$mode" = floor ]; then
    $cg --callgrind-out-file="$work/app.out" "$build/bench/floor" >/dev/null 2>&1 &
else
    (cd "$work" && exec $cg --callgrind-out-file="$work/app.out" ./pavonel >/dev/null 2>&1) &
fi
app_pid=$!

screen_pixel() { import -window root -crop 1x1+"$1"+"$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}'; }
until_pixel() { # up to 60 s for a screen pixel to turn black (=) or to leave black (!=)
    for _ in $(seq 300); do [ "$(screen_pixel 5 5)" "$1" '#000000' ] && return 0; sleep 0.2; done
    echo "framecost: the screen did not change" >&2; exit 1
}
if [ "$mode" = floor ]; then
    until_pixel =
    sleep 2
else
    until_pixel !=
    sleep 2
    xdotool mousemove $((w / 2)) $((h / 3)) click 3
    sleep 3
    if [ "$mode" = picture ]; then
        xdotool key f # the band on
    else
        xdotool key a Return
        until_pixel =
    fi
    sleep 2
fi
# The X server draws its cursor in software: where it rests decides what a step costs it.
case $pointer in
corner) xdotool mousemove $((w - 1)) $((h - 1)) ;;
centre) xdotool mousemove $((w / 2)) $((h / 2)) ;;
esac
sleep 1

callgrind_control -i on "$xvfb_pid" >/dev/null 2>&1
callgrind_control -i on "$app_pid" >/dev/null 2>&1
sleep "$seconds"
callgrind_control -d "$app_pid" >/dev/null 2>&1
callgrind_control -d "$xvfb_pid" >/dev/null 2>&1
sleep 1

python3 - "$work" "$size" "$mode" <<'EOF'
import glob, re, sys
work, size, mode = sys.argv[1], sys.argv[2], sys.argv[3]
def parse(prefix):
    total, names, calls = 0, {}, {}
    for path in glob.glob(f"{work}/{prefix}.out*"):
        lines = open(path, errors="replace").read().splitlines()
        # Only the dump taken at the end of the window counts: the rest is start-up and the
        # program's end, which the X server pays for too.
        if "desc: Trigger: dump" not in lines:
            continue
        cfn = None
        for line in lines:
            if line.startswith("summary:"):
                total += int(line.split()[1])
            m = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line)
            if m:
                if m.group(2):
                    names[m.group(1)] = m.group(2)
                cfn = m.group(1) if line.startswith("cfn") else None
            elif line.startswith("calls=") and cfn:
                calls[cfn] = calls.get(cfn, 0) + int(line.split("=")[1].split()[0])
    def count(fragment):
        return sum(n for k, n in calls.items() if fragment in names.get(k, ""))
    return total, count
app, app_calls = parse("app")
x, _ = parse("x")
step = {"animation": "frmMain2::timStar_Timer", "picture": "frmMain::Timer1_Timer",
        "floor": "floorStep"}[mode]
steps = app_calls(step)
paints = app_calls("::paintEvent")
puts = app_calls("xcb_shm_put_image") + app_calls("xcb_put_image")
if not steps:
    sys.exit(f"framecost: no steps of {step} were counted")
print(f"{size} {mode}: {steps} steps, {paints} paints; per step: program {app / steps:,.0f}, "
      f"X server {x / steps:,.0f} instructions, {puts / steps:.1f} image requests")
EOF
