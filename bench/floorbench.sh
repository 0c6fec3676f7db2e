#!/usr/bin/env bash
# The covers' running cost beside the floor of the window system, in one interleaved run under
# Xvfb at 1920x1080 and 3840x2160. Per round: the floor program (bench/floor.cpp), then Pavonel
# in picture mode with the band turned on by its command, then Pavonel switched to the
# animation; ROUNDS rounds (default 3) of SECONDS each (default 20). Reported as min / median /
# max over the rounds: CPU in % of one core of the program and of the X server (from the
# scheduler's nanosecond counters), wake-ups a second of the program's main thread and of all
# its threads (voluntary context switches), start-up (mapped, painted), peak memory in picture
# mode (VmHWM, band command included) and resident memory 3 s after the switch to the animation
# (VmRSS). FLOORBENCH_BASELINE=path/to/pavonel runs another build the same way in each round
# (say, the last release), reported as "baseline". Then, unless FLOORBENCH_CALLGRIND=0,
# instructions per step of each under callgrind (bench/framecost.sh).
# Run on demand after a build:  bench/floorbench.sh [build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${ROUNDS:-3}
seconds=${SECONDS_PER_ROUND:-20}
sizes=${FLOORBENCH_SIZES:-1920x1080 3840x2160}
source "$top/bench/lib.sh"
need_tools floorbench Xvfb xdotool convert python3
make_picture "$work/picture.jpg"

# Nanoseconds on a CPU of every thread of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'; }
main_wakes() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$1/status"; }
all_wakes() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {printf "%.0f\n", s}'; }
kb() { awk -v k="$2" '$1 == k ":" {print $2}' "/proc/$1/status"; }
# One sample over $seconds of the program $1: "cpu% xcpu% mainwakes/s allwakes/s".
sample() {
    local a0 x0 m0 t0 a1 x1 m1 t1
    a0=$(cpu_ns "$1"); x0=$(cpu_ns "$xvfb_pid"); m0=$(main_wakes "$1"); t0=$(all_wakes "$1")
    sleep "$seconds"
    a1=$(cpu_ns "$1"); x1=$(cpu_ns "$xvfb_pid"); m1=$(main_wakes "$1"); t1=$(all_wakes "$1")
    awk -v a=$((a1 - a0)) -v x=$((x1 - x0)) -v m=$((m1 - m0)) -v t=$((t1 - t0)) -v s="$seconds" \
        'BEGIN { printf "%.3f %.3f %.1f %.1f", a / s / 1e7, x / s / 1e7, m / s, t / s }'
}
wait_for() { # up to 10 s for a command to succeed
    for _ in $(seq 200); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
    return 1
}
results="$work/results"
: >"$results"
record() { echo "$*" >>"$results"; } # size what value...

# One round of the program in $1 (its copy of pavonel there), recorded with the prefix $2:
# start-up, picture mode with the band turned on by its command, then the animation.
run_pavonel() {
    local folder=$1 tag=$2
    mkdir -p "$folder/$(id -un)"
    printf '[Pavonel]\r\nImage=%s\r\nText=0\r\n' "$work/picture.jpg" >"$folder/$(id -un)/Pavonel.ini"
    read -r app_pid mapped painted < <(cd "$folder" &&
        "$build/bench/startwatch" 10 10 FFA500 $((w - 10)) $((h - 10)) 800080 70 5000 -- ./pavonel)
    record "$size ${tag}start $mapped $painted"
    sleep 2
    xdotool mousemove $((w / 2)) $((h / 2)) click 3
    sleep 0.3
    xdotool key f # the band on
    sleep 2
    record "$size ${tag}picture $(sample "$app_pid")"
    record "$size ${tag}picturehwm $(kb "$app_pid" VmHWM)"
    xdotool mousemove $((w / 2)) $((h / 3)) click 3
    sleep 0.3
    xdotool key a Return # the first of the two (&A) commands: the animation
    wait_for xdotool search --name '^frmMain$'
    sleep 3
    record "$size ${tag}animationrss $(kb "$app_pid" VmRSS)"
    record "$size ${tag}animation $(sample "$app_pid")"
    record "$size ${tag}animationhwm $(kb "$app_pid" VmHWM)"
    xdotool key Escape
    wait_for test ! -e "/proc/$app_pid" || kill "$app_pid"
    app_pid=
}

for size in $sizes; do
    w=${size%x*}; h=${size#*x}
    start_xvfb -screen 0 "${size}x24"
    folder="$work/$size"
    copy_program "$folder"
    if [ -n "${FLOORBENCH_BASELINE:-}" ]; then
        mkdir -p "$folder/baseline"
        cp "$FLOORBENCH_BASELINE" "$folder/baseline/pavonel"
    fi
    for round in $(seq "$rounds"); do
        echo "== $size round $round" >&2
        "$build/bench/floor" &
        app_pid=$!
        sleep 2
        record "$size floor $(sample "$app_pid")"
        kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
        app_pid=

        run_pavonel "$folder" ""
        [ -n "${FLOORBENCH_BASELINE:-}" ] && run_pavonel "$folder/baseline" baseline
    done
    stop_xvfb
done

if [ "${FLOORBENCH_CALLGRIND:-1}" != 0 ]; then
    for size in $sizes; do
        for mode in floor animation picture; do
            "$top/bench/framecost.sh" "$build" "$size" "$seconds" "$mode" >>"$work/callgrind" ||
                echo "$size $mode: callgrind failed" >>"$work/callgrind"
        done
    done
fi

python3 - "$results" "$rounds" "$seconds" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
def mmm(values, fmt):
    v = sorted(values)
    return " / ".join(fmt.format(x) for x in (v[0], statistics.median(v), v[-1]))
print(f"{sys.argv[2]} rounds of {sys.argv[3]} s; min / median / max")
for size in dict.fromkeys(r[0] for r in rows):
    print(f"\n{size}")
    def col(what, k):
        return [float(r[2 + k]) for r in rows if r[0] == size and r[1] == what]
    print(f"  {'':18} {'program CPU %':>22} {'X server CPU %':>22} {'wake-ups/s main':>22} {'all threads':>22}")
    tags = [""] + (["baseline"] if col("baselinestart", 0) else [])
    for what in ["floor"] + [t + m for t in tags for m in ("animation", "picture")]:
        print(f"  {what:18} " + " ".join(f"{mmm(col(what, k), '{:.2f}' if k < 2 else '{:.0f}'):>22}" for k in range(4)))
    for what in ("animation", "picture"):
        fa, fx = statistics.median(col("floor", 0)), statistics.median(col("floor", 1))
        a, x = statistics.median(col(what, 0)), statistics.median(col(what, 1))
        print(f"  {what} / floor (medians): program {a / fa:.2f}x, X server {x / fx:.2f}x")
    for t in tags:
        name = t or "this build"
        print(f"  {name}: start-up ms: mapped {mmm(col(t + 'start', 0), '{:.0f}')}, painted {mmm(col(t + 'start', 1), '{:.0f}')}")
        print(f"  {name}: VmHWM picture mode, band on: {mmm([k / 1024 for k in col(t + 'picturehwm', 0)], '{:.1f}')} MB")
        print(f"  {name}: VmRSS animation, 3 s after the switch: {mmm([k / 1024 for k in col(t + 'animationrss', 0)], '{:.1f}')} MB")
        print(f"  {name}: VmHWM after both modes: {mmm([k / 1024 for k in col(t + 'animationhwm', 0)], '{:.1f}')} MB")
EOF
if [ -f "$work/callgrind" ]; then
    echo
    echo "instructions per step (callgrind, $seconds s each):"
    sed 's/^/  /' "$work/callgrind"
fi
