#!/usr/bin/env bash
# Instructions per step of the program on Wayland, counted by callgrind, so that variants
# compare without the noise of CPU shares: Pavonel (through Qt's Wayland plugin) or the Wayland
# floor (bench/waylandfloor) on a headless sway of its own (pixman, one output of WxH). Counting
# starts once the mode shows and lasts SECONDS (default 20). Per step = instructions / calls of
# the step: frmMain2::timStar_Timer (animation), frmMain::Timer1_Timer (picture mode with the band
# on) or, for the floor, its one sleep a step (clock_nanosleep); the compositor is not counted.
# Run on demand after a build:  bench/waylandframecost.sh [build-dir] [WxH] [seconds] [mode]
# WAYLANDFRAMECOST_KEEP=folder keeps the callgrind files there for callgrind_annotate.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
size=${2:-1920x1080}
seconds=${3:-20}
mode=${4:-picture}
case $mode in animation | picture | floor) ;; *) echo "waylandframecost: unknown mode $mode" >&2; exit 2 ;; esac
w=${size%x*} h=${size#*x}
source "$top/tests/e2e/sway_session.sh"
source "$top/tests/e2e/lib.sh"
source "$top/bench/measure.sh"
need_tools "scripts/setup installs it" convert python3 valgrind callgrind_control
if missing=$(sway_missing); then
    echo "waylandframecost: $missing is missing (scripts/setup installs it)" >&2
    exit 1
fi
cleanup() {
    stop_processes
    sway_stop
    [ -n "${WAYLANDFRAMECOST_KEEP:-}" ] && cp "$work"/*.out* "$WAYLANDFRAMECOST_KEEP"/ 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/sway" "$work/app/$(id -un)"
chmod 755 "$work" # the compositor runs as its own user
sway_start "$work/sway" "$build/tests/e2e/vpointer" "$size" >/dev/null
cg="valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=$work/app.out"
if [ "$mode" = floor ]; then
    $cg "$build/bench/waylandfloor" >/dev/null 2>&1 &
    app_pid=$!
    sleep 8
else
    make_picture "$work/picture.jpg"
    cp "$build/src/pavonel" "$work/app/"
    printf '[Pavonel]\r\nImage=%s\r\nText=0\r\n' "$work/picture.jpg" >"$work/app/$(id -un)/Pavonel.ini"
    (cd "$work/app" && exec env QT_QPA_PLATFORM=wayland $cg ./pavonel) >/dev/null 2>&1 &
    app_pid=$!
    # Slow under callgrind: the picture up, then the mode, each with time to spare.
    sleep 15
    sway_click $((w / 2)) $((h / 2)) right
    sleep 1
    if [ "$mode" = picture ]; then
        sway_keys f # the band on
    else
        sway_keys a Return
    fi
    sleep 8
fi
callgrind_control -i on "$app_pid" >/dev/null 2>&1
sleep "$seconds"
callgrind_control -d "$app_pid" >/dev/null 2>&1
sleep 1

python3 - "$work" "$size" "$mode" <<'PY'
import glob, re, sys
work, size, mode = sys.argv[1], sys.argv[2], sys.argv[3]
total, names, calls = 0, {}, {}
for path in glob.glob(f"{work}/app.out*"):
    lines = open(path, errors="replace").read().splitlines()
    if "desc: Trigger: dump" not in lines: # only the window counted, not start-up or the end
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
step = {"animation": "frmMain2::timStar_Timer", "picture": "frmMain::Timer1_Timer",
        "floor": "clock_nanosleep"}[mode]
# The floor's sleep is called once from its loop and once more inside libc: the outer calls.
steps = count(step) if mode != "floor" else max(
    (n for k, n in calls.items() if names.get(k, "").startswith("clock_nanosleep")), default=0)
requests = count("wl_proxy_marshal_flags")
if not steps:
    sys.exit(f"waylandframecost: no steps of {step} were counted")
print(f"{size} {mode} (Wayland): {steps} steps; per step: program {total / steps:,.0f} instructions, "
      f"{requests / steps:.1f} requests")
PY
