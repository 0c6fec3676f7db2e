#!/usr/bin/env bash
# The covers' running cost on Wayland beside the floor (bench/waylandfloor.cpp, the least a
# wl_shm client does to move thirty small squares every 10 ms), in one interleaved run. The floor
# and Pavonel (through Qt's Wayland plugin) each have a headless sway of their own (pixman, one
# output of WAYLANDBENCH_SIZE, default 1920x1080), started once; the compositors share one fixed
# CPU and the programs another (taskset), so that both meet the same CPUs. Only one program runs
# at a time: the other is stopped (SIGSTOP), and CPU is sampled in short chunks that take turns
# (floor, Pavonel, then the other way round). Per round (ROUNDS, default 3): Pavonel starts, shows
# the picture (a 1920x1080 JPEG) with the band turned on by its command, CHUNKS chunks (default
# 5) of SECONDS_PER_CHUNK (default 4) per program, peak memory (VmHWM); then the switch to the
# animation, its peak memory counted afresh from 3 s after the switch, CHUNKS chunks again.
# Reported as min / median / max over all chunks: CPU in % of one core of the program and of its
# compositor (all threads, from the scheduler's nanosecond counters), wake-ups a second of all
# the program's threads (voluntary context switches), VmHWM, and each over the floor's: the
# ratio of the medians, and for CPU the ratios chunk by chunk within a turn.
# WAYLANDBENCH_CPUS="C P" names the two CPUs (default: the last two this shell may use).
# Run on demand after a build:  bench/waylandbench.sh [build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${ROUNDS:-3}
chunks=${CHUNKS:-5}
seconds=${SECONDS_PER_CHUNK:-4}
size=${WAYLANDBENCH_SIZE:-1920x1080}
settle=0.5 # after a program is let go on, before it is sampled
w=${size%x*} h=${size#*x}
source "$top/tests/e2e/sway_session.sh"
source "$top/tests/e2e/lib.sh"
source "$top/bench/measure.sh"
need_tools "scripts/setup installs it" convert python3 taskset
if missing=$(sway_missing); then
    echo "waylandbench: $missing is missing (scripts/setup installs it)" >&2
    exit 1
fi
read -r ccpu pcpu < <(if [ -n "${WAYLANDBENCH_CPUS:-}" ]; then echo "$WAYLANDBENCH_CPUS"; else
    python3 -c 'import os; c = sorted(os.sched_getaffinity(0)); print(c[-2], c[-1])'; fi)
make_picture "$work/picture.jpg"

# Each program's compositor session and pid, by tag: floor, this.
declare -A pid session
session_vars="sway_pid sway_pointer_pid sway_keyboard_pid sway_dir sway_pointer_fd
    sway_layout_width sway_layout_height SWAYSOCK WAYLAND_DISPLAY XDG_RUNTIME_DIR"
save_session() { local v; session[$1]=$(for v in $session_vars; do printf '%s=%q;' "$v" "${!v}"; done); }
use_session() { eval "${session[$1]}"; export SWAYSOCK WAYLAND_DISPLAY XDG_RUNTIME_DIR; }
cleanup() {
    local tag p
    for p in "${pid[@]}"; do kill -CONT "$p" 2>/dev/null || true; kill "$p" 2>/dev/null || true; done
    for tag in "${!session[@]}"; do use_session "$tag"; sway_stop; done
    rm -rf "$work"
}
trap cleanup EXIT
start_compositor() { # tag: a headless sway of its own, all its threads on the fixed CPU
    mkdir -p "$work/$1"
    chmod 755 "$work" # the compositor runs as its own user
    sway_start "$work/$1" "$build/tests/e2e/vpointer" "$size" >/dev/null
    taskset -a -p -c "$ccpu" "$sway_pid" >/dev/null
    save_session "$1"
}

# One sample over $seconds of the program of tag $1 and its compositor: "cpu% ccpu% wakes/s".
sample() {
    local p=${pid[$1]} c a0 c0 t0 a1 c1 t1
    use_session "$1"
    c=$sway_pid
    a0=$(thread_ns "$p"); c0=$(thread_ns "$c"); t0=$(all_wakes "$p")
    sleep "$seconds"
    a1=$(thread_ns "$p"); c1=$(thread_ns "$c"); t1=$(all_wakes "$p")
    awk -v a="$(ns_between "$a0" "$a1")" -v c="$(ns_between "$c0" "$c1")" -v t=$((t1 - t0)) -v s="$seconds" \
        'BEGIN { printf "%.3f %.3f %.1f", a / s / 1e7, c / s / 1e7, t / s }'
}
results="$work/results"
: >"$results"
record() { echo "$*" >>"$results"; }

start_pavonel() { # the picture with the band turned on by its command, then stopped
    local folder="$work/app"
    use_session this
    copy_program "$build/src/pavonel" "$folder"
    settings "$folder" "Image=$work/picture.jpg" Text=0
    (cd "$folder" && exec env QT_QPA_PLATFORM=wayland taskset -c "$pcpu" ./pavonel) \
        >"$work/pavonel.log" 2>&1 &
    pid[this]=$!
    sleep 3
    sway_click $((w / 2)) $((h / 2)) right
    sleep 0.3
    sway_keys f
    sleep 2
    kill -STOP "${pid[this]}"
}
to_animation() {
    use_session this
    kill -CONT "${pid[this]}"
    sway_click $((w / 2)) $((h / 3)) right
    sleep 0.3
    sway_keys a Return # the first of the two (&A) commands: the animation
    sleep 3
    echo 5 >"/proc/${pid[this]}/clear_refs" # the peak counted afresh from here
    kill -STOP "${pid[this]}"
}
finish_pavonel() {
    local p=${pid[this]}
    use_session this
    kill -CONT "$p"
    sway_keys Escape
    until_true 20 test ! -e "/proc/$p" || kill "$p"
    unset "pid[this]"
}
turn=0
chunks() { # CHUNKS turns of both programs in mode $1; each record ends with its turn
    local phase=$1 order tag i
    for i in $(seq "$chunks"); do
        turn=$((turn + 1))
        order="floor this"
        [ $((i % 2)) = 0 ] && order="this floor"
        for tag in $order; do
            kill -CONT "${pid[$tag]}"
            sleep "$settle"
            record "$tag$phase $(sample "$tag") $turn"
            kill -STOP "${pid[$tag]}"
        done
    done
}

echo "== $size: compositors on CPU $ccpu, programs on CPU $pcpu" >&2
start_compositor floor
start_compositor this
use_session floor
taskset -c "$pcpu" "$build/bench/waylandfloor" &
pid[floor]=$!
sleep 2
kill -STOP "${pid[floor]}"
for round in $(seq "$rounds"); do
    echo "== round $round" >&2
    start_pavonel
    chunks picture
    record "thishwmpicture $(kb "${pid[this]}" VmHWM)"
    to_animation
    chunks animation
    record "thishwmanimation $(kb "${pid[this]}" VmHWM)"
    finish_pavonel
done
record "floorhwm $(kb "${pid[floor]}" VmHWM)"

python3 - "$results" "$rounds" "$chunks" "$seconds" "$ccpu" "$pcpu" "$size" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
rounds, chunks, seconds, ccpu, pcpu, size = sys.argv[2:]
def col(what, k): return [float(r[1 + k]) for r in rows if r[0] == what]
def by_turn(what, k): return {r[4]: float(r[1 + k]) for r in rows if r[0] == what}
def mmm(v, fmt):
    v = sorted(v)
    return " / ".join(fmt.format(x) for x in (v[0], statistics.median(v), v[-1])) if v else "-"
def ratio(a, b): return f"{a / b:.2f}x" if b else "-"
print(f"{size}, headless sway (pixman): {rounds} rounds x {chunks} chunks of {seconds} s per mode "
      f"and program, taking turns; compositors on CPU {ccpu}, programs on CPU {pcpu}; min / median / max")
print(f"  {'':18} {'program CPU %':>22} {'compositor CPU %':>22} {'wake-ups/s, all threads':>24}")
floor_hwm = col("floorhwm", 0)[0] / 1024
for mode, name in (("picture", "picture, band on"), ("animation", "animation")):
    for what, label in (("floor" + mode, "floor"), ("this" + mode, name)):
        print(f"  {label:18} {mmm(col(what, 0), '{:.3f}'):>22} {mmm(col(what, 1), '{:.3f}'):>22} "
              f"{mmm(col(what, 2), '{:.0f}'):>24}")
    med = [statistics.median(col("this" + mode, k)) / statistics.median(col("floor" + mode, k))
           for k in range(3)]
    turns = []
    for k in (0, 1):
        f, p = by_turn("floor" + mode, k), by_turn("this" + mode, k)
        turns.append(mmm([p[n] / f[n] for n in p if n in f and f[n] > 0], "{:.2f}"))
    hwm = [k / 1024 for k in col("thishwm" + mode, 0)]
    print(f"  {name} / floor: program {med[0]:.2f}x, compositor {med[1]:.2f}x, wake-ups {med[2]:.2f}x;"
          f" chunk by chunk {turns[0]} program, {turns[1]} compositor")
    print(f"  {name}: VmHWM {mmm(hwm, '{:.1f}')} MB, {statistics.median(hwm) / floor_hwm:.1f}x the floor's")
print(f"  floor: VmHWM {floor_hwm:.1f} MB")
EOF
