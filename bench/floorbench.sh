#!/usr/bin/env bash
# The covers' running cost beside the floor of the window system, in one interleaved run under
# Xvfb at 1920x1080 and 3840x2160. The floor program (bench/floor.cpp) and Pavonel (and the
# baseline, if given) each have an X server of their own, all started once per size; the X
# servers share one fixed CPU and the measured programs another (taskset), so that all of them
# meet the same CPUs. Only one program runs at a time: the others are stopped (SIGSTOP), and CPU
# is sampled in short chunks that take turns (floor, Pavonel, baseline, then the other way
# round), so the floor and the program meet the load of the machine within seconds of each
# other. Every X server's pointer rests at the same place, where Xvfb draws its cursor in
# software (FLOORBENCH_POINTER: corner, the bottom right pixel; centre; or none, no cursor).
# Per round (ROUNDS, default 3): Pavonel starts (start-up: mapped, painted), shows the picture
# with the band turned on by its command, CHUNKS chunks (default 6) of SECONDS_PER_CHUNK
# (default 4) per program in picture mode, peak memory (VmHWM, band command included); then the
# switch to the animation, resident memory 3 s later (VmRSS), CHUNKS chunks again. Reported as
# min / median / max over all chunks: CPU in % of one core of the program and of its X server
# (from the scheduler's nanosecond counters), wake-ups a second of the program's main thread and
# of all its threads (voluntary context switches), and each chunk over the floor's chunk of the
# same turn. FLOORBENCH_BASELINE=path/to/pavonel runs another build the same way (say, the last
# release), reported as "baseline", and each chunk over the baseline's of the same turn. Every
# start lays the dots out afresh and the X server's cost follows the layout (two copies of one
# build differed by 15 % in a round's median): compare builds over many rounds, not many chunks.
# FLOORBENCH_CPUS="X P" names the two CPUs (default: the last two this shell may use; none: no
# pinning). FLOORBENCH_MODES="animation" samples the animation alone (default: picture
# animation), for changes that touch nothing else. FLOORBENCH_KEEP=file keeps the samples. Then, unless FLOORBENCH_CALLGRIND=0,
# instructions per step of each under callgrind over CALLGRIND_SECONDS (default 20;
# bench/framecost.sh).
# Run on demand after a build:  bench/floorbench.sh [build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${ROUNDS:-3}
chunks=${CHUNKS:-6}
seconds=${SECONDS_PER_CHUNK:-4}
callgrind_seconds=${CALLGRIND_SECONDS:-20}
settle=0.5 # after a program is let go on, before it is sampled
sizes=${FLOORBENCH_SIZES:-1920x1080 3840x2160}
pointer=${FLOORBENCH_POINTER:-corner}
modes=${FLOORBENCH_MODES:-picture animation}
source "$top/tests/e2e/lib.sh"
source "$top/bench/measure.sh"
need_tools "scripts/setup installs it" Xvfb xdotool convert python3 taskset
case $pointer in
corner | centre | none) ;;
*) echo "floorbench: FLOORBENCH_POINTER is corner, centre or none" >&2; exit 2 ;;
esac
read -r xcpu pcpu < <(case ${FLOORBENCH_CPUS:-} in
    none) python3 -c 'import os; c = ",".join(map(str, sorted(os.sched_getaffinity(0))))
print(c, c)' ;;
    "") python3 -c 'import os; c = sorted(os.sched_getaffinity(0)); print(c[-2], c[-1])' ;;
    *) echo "$FLOORBENCH_CPUS" ;;
    esac)
make_picture "$work/picture.jpg"

# Each program's own X server, display and pid, by tag: floor, this (this build), baseline.
declare -A server display pid
cleanup() {
    local p
    for p in "${pid[@]}"; do
        kill -CONT "$p" 2>/dev/null || true
        kill "$p" 2>/dev/null || true
    done
    stop_processes
    [ -n "${FLOORBENCH_KEEP:-}" ] && cp "$work/results" "$FLOORBENCH_KEEP"
    rm -rf "$work"
}
trap cleanup EXIT
xvfb_command=(taskset -c "$xcpu" Xvfb)
start_server() { # tag: an X server of its own on the fixed CPU, the pointer at rest
    # shellcheck disable=SC2046
    start_xvfb -screen 0 "${size}x24" $([ "$pointer" = none ] && echo -nocursor)
    server[$1]=$xvfb_pid
    display[$1]=$DISPLAY
    park "$1"
}
stop_server() {
    stop_xvfb "${server[$1]}"
    unset "server[$1]"
}
park() { # the pointer where it rests while samples are taken
    case $pointer in
    corner) on "$1" xdotool mousemove $((w - 1)) $((h - 1)) ;;
    *) on "$1" xdotool mousemove $((w / 2)) $((h / 2)) ;;
    esac
}
on() { local tag=$1; shift; DISPLAY=${display[$tag]} "$@"; }
program() { [ "$1" = baseline ] && echo "$work/$size/baseline" || echo "$work/$size"; }
prefix() { [ "$1" = this ] || echo "$1"; } # of the tag's records: "" for this build

main_wakes() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$1/status"; }
# One sample over $seconds of the program of tag $1 and its X server:
# "cpu% xcpu% mainwakes/s allwakes/s".
sample() {
    local p=${pid[$1]} x=${server[$1]} a0 x0 m0 t0 a1 x1 m1 t1
    a0=$(thread_ns "$p"); x0=$(thread_ns "$x"); m0=$(main_wakes "$p"); t0=$(all_wakes "$p")
    sleep "$seconds"
    a1=$(thread_ns "$p"); x1=$(thread_ns "$x"); m1=$(main_wakes "$p"); t1=$(all_wakes "$p")
    awk -v a="$(ns_between "$a0" "$a1")" -v x="$(ns_between "$x0" "$x1")" -v m=$((m1 - m0)) -v t=$((t1 - t0)) -v s="$seconds" \
        'BEGIN { printf "%.3f %.3f %.1f %.1f", a / s / 1e7, x / s / 1e7, m / s, t / s }'
}
results="$work/results"
: >"$results"
record() { echo "$*" >>"$results"; } # size what value...

# Pavonel of tag $1 starts on its X server and shows the picture with the band, then stops.
start_pavonel() {
    local tag=$1 folder mapped painted p
    folder=$(program "$tag")
    p=$(prefix "$tag")
    settings "$folder" "Image=$work/picture.jpg" Text=0
    read -r "pid[$tag]" mapped painted _ < <(cd "$folder" && on "$tag" \
        "$build/bench/startwatch" 10 10 FFA500 $((w - 10)) $((h - 10)) 800080 70 5000 -- \
        "$(command -v taskset)" -c "$pcpu" ./pavonel)
    record "$size ${p}start $mapped $painted"
    sleep 2
    on "$tag" xdotool mousemove $((w / 2)) $((h / 2)) click 3
    sleep 0.3
    on "$tag" xdotool key f # the band on
    park "$tag"
    sleep 2
    kill -STOP "${pid[$tag]}"
}
# The same, on to the animation: resident memory 3 s after the switch.
to_animation() {
    local tag=$1
    kill -CONT "${pid[$tag]}"
    on "$tag" xdotool mousemove $((w / 2)) $((h / 3)) click 3
    sleep 0.3
    on "$tag" xdotool key a Return # the first of the two (&A) commands: the animation
    until_true 10 on "$tag" xdotool search --name '^frmMain$'
    park "$tag"
    sleep 3
    record "$size $(prefix "$tag")animationrss $(kb "${pid[$tag]}" VmRSS)"
    kill -STOP "${pid[$tag]}"
}
finish_pavonel() {
    local tag=$1 p=${pid[$1]}
    kill -CONT "$p"
    on "$tag" xdotool key Escape
    until_true 10 test ! -e "/proc/$p" || kill "$p"
    unset "pid[$tag]"
}
# CHUNKS turns of every program in mode $1 (picture, animation), the floor's recorded as
# floor$1; each record ends with its turn, so that a ratio takes the floor's sample beside it.
turn=0
chunks() {
    local phase=$1 order tag i
    for i in $(seq "$chunks"); do
        turn=$((turn + 1))
        order="floor $tags"
        [ $((i % 2)) = 0 ] && order=$(echo "$order" | tr ' ' '\n' | tac | tr '\n' ' ')
        for tag in $order; do
            kill -CONT "${pid[$tag]}"
            sleep "$settle"
            if [ "$tag" = floor ]; then
                record "$size floor$phase $(sample floor) $turn"
            else
                record "$size $(prefix "$tag")$phase $(sample "$tag") $turn"
            fi
            kill -STOP "${pid[$tag]}"
        done
    done
}

tags=this
[ -n "${FLOORBENCH_BASELINE:-}" ] && tags="this baseline"
for size in $sizes; do
    w=${size%x*}; h=${size#*x}
    echo "== $size: X servers on CPU $xcpu, programs on CPU $pcpu, pointer: $pointer" >&2
    copy_program "$build/src/pavonel" "$work/$size"
    if [ -n "${FLOORBENCH_BASELINE:-}" ]; then
        copy_program "$FLOORBENCH_BASELINE" "$work/$size/baseline"
    fi
    for tag in floor $tags; do start_server "$tag"; done
    DISPLAY=${display[floor]} taskset -c "$pcpu" "$build/bench/floor" &
    pid[floor]=$!
    sleep 2
    kill -STOP "${pid[floor]}"
    for round in $(seq "$rounds"); do
        echo "== $size round $round" >&2
        for tag in $tags; do start_pavonel "$tag"; done
        if [[ " $modes " = *" picture "* ]]; then
            chunks picture
            for tag in $tags; do record "$size $(prefix "$tag")picturehwm $(kb "${pid[$tag]}" VmHWM)"; done
        fi
        for tag in $tags; do to_animation "$tag"; done
        if [[ " $modes " = *" animation "* ]]; then chunks animation; fi
        for tag in $tags; do
            record "$size $(prefix "$tag")animationhwm $(kb "${pid[$tag]}" VmHWM)"
            finish_pavonel "$tag"
        done
    done
    kill -CONT "${pid[floor]}"; kill "${pid[floor]}"; wait "${pid[floor]}" 2>/dev/null || true
    unset "pid[floor]"
    for tag in floor $tags; do stop_server "$tag"; done
done

if [ "${FLOORBENCH_CALLGRIND:-1}" != 0 ]; then
    for size in $sizes; do
        for mode in floor animation picture; do
            FRAMECOST_POINTER=$pointer "$top/bench/framecost.sh" "$build" "$size" "$callgrind_seconds" "$mode" >>"$work/callgrind" ||
                echo "$size $mode: callgrind failed" >>"$work/callgrind"
        done
    done
fi

python3 - "$results" "$rounds" "$chunks" "$seconds" "$xcpu" "$pcpu" "$pointer" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
rounds, chunks, seconds, xcpu, pcpu, pointer = sys.argv[2:]
def mmm(values, fmt):
    v = sorted(values)
    return " / ".join(fmt.format(x) for x in (v[0], statistics.median(v), v[-1])) if v else "-"
def spread(values): # (max - min) / median, in per cent
    v = sorted(values)
    return f"{(v[-1] - v[0]) / statistics.median(v) * 100:.0f} %" if v else "-"
print(f"{rounds} rounds x {chunks} chunks of {seconds} s per mode and program, taking turns; "
      f"X servers on CPU {xcpu}, programs on CPU {pcpu}, pointer: {pointer}; min / median / max")
for size in dict.fromkeys(r[0] for r in rows):
    print(f"\n{size}")
    def col(what, k):
        return [float(r[2 + k]) for r in rows if r[0] == size and r[1] == what]
    def by_turn(what, k):
        return {r[6]: float(r[2 + k]) for r in rows if r[0] == size and r[1] == what}
    print(f"  {'':20} {'program CPU %':>20} {'X server CPU %':>20} {'wake-ups/s main':>16} {'all threads':>16}  spread program, X")
    tags = [""] + (["baseline"] if col("baselinestart", 0) else [])
    for mode in [m for m in ("animation", "picture") if col("floor" + m, 0)]:
        for what in ["floor" + mode] + [t + mode for t in tags]:
            print(f"  {what:20} " + " ".join(f"{mmm(col(what, k), '{:.3f}' if k < 2 else '{:.0f}'):>{20 if k < 2 else 16}}" for k in range(4))
                  + f"  {spread(col(what, 0))}, {spread(col(what, 1))}")
        for t in tags:
            what = t + mode
            fa, fx = statistics.median(col("floor" + mode, 0)), statistics.median(col("floor" + mode, 1))
            a, x = statistics.median(col(what, 0)), statistics.median(col(what, 1))
            pairs = []
            for k in (0, 1):
                f, p = by_turn("floor" + mode, k), by_turn(what, k)
                pairs.append(mmm([p[n] / f[n] for n in p if n in f and f[n] > 0], "{:.2f}"))
            print(f"  {what or 'this build'} / floor: medians {a / fa:.2f}x program, {x / fx:.2f}x X server;"
                  f" chunk by chunk {pairs[0]} program, {pairs[1]} X server")
        if len(tags) > 1:
            pairs = []
            for k in (0, 1):
                b, p = by_turn("baseline" + mode, k), by_turn(mode, k)
                pairs.append(mmm([p[n] / b[n] for n in p if n in b and b[n] > 0], "{:.2f}"))
            print(f"  {mode} / baseline{mode}, chunk by chunk: {pairs[0]} program, {pairs[1]} X server")
    for t in tags:
        name = t or "this build"
        print(f"  {name}: start-up ms: mapped {mmm(col(t + 'start', 0), '{:.0f}')}, painted {mmm(col(t + 'start', 1), '{:.0f}')}")
        print(f"  {name}: VmHWM picture mode, band on: {mmm([k / 1024 for k in col(t + 'picturehwm', 0)], '{:.1f}')} MB")
        print(f"  {name}: VmRSS animation, 3 s after the switch: {mmm([k / 1024 for k in col(t + 'animationrss', 0)], '{:.1f}')} MB")
        print(f"  {name}: VmHWM after both modes: {mmm([k / 1024 for k in col(t + 'animationhwm', 0)], '{:.1f}')} MB")
EOF
if [ -f "$work/callgrind" ]; then
    echo
    echo "instructions per step (callgrind, $callgrind_seconds s each):"
    sed 's/^/  /' "$work/callgrind"
fi
