# Sourced by the benchmark scripts: the pieces each of them needs to run the program under Xvfb.
#   need_tools NAME TOOL...     exits 1 naming the first missing tool
#   work                        a throwaway folder; cleanup (on exit) ends app_pid and xvfb_pid
#                               (stop_processes) and removes it
#   make_picture FILE           a 1920x1080 JPEG that decodes like a photograph
#   start_xvfb ARG...           Xvfb on a display it picks itself: xvfb_pid, DISPLAY exported
#   stop_xvfb
#   copy_program FOLDER         the program, with its settings folder beside it
#   cpu_share SECONDS PID NAME  share of one core of app_pid and of PID over SECONDS, in per cent
#   wait_for COMMAND...         up to 20 s for a command to succeed
# Expects build to name the build folder.

need_tools() {
    local name=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
    done
}

work=$(mktemp -d)
xvfb_pid=
app_pid=
stop_processes() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
cleanup() {
    stop_processes
    rm -rf "$work"
}
trap cleanup EXIT

# Orange at the top, purple at the bottom, with noise so it decodes like a photograph.
make_picture() {
    convert -size 1920x1080 gradient:orange-purple -attenuate 0.4 +noise Gaussian -quality 90 "$1"
}

start_xvfb() {
    exec 3< <(Xvfb -displayfd 1 "$@" -nolisten tcp 2>/dev/null & echo "pid $!")
    read -r _ xvfb_pid <&3
    read -r display <&3
    export DISPLAY=":$display"
}
stop_xvfb() {
    kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
}

# The program keeps its settings beneath its own folder: each run gets a copy in a folder of its own.
copy_program() {
    mkdir -p "$1/$(id -un)"
    cp "$build/src/pavonel" "$1/"
}

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
cpu_share() {
    local seconds=$1 server=$2 name=$3 a0 s0 a1 s1
    a0=$(ticks "$app_pid"); s0=$(ticks "$server")
    sleep "$seconds"
    a1=$(ticks "$app_pid"); s1=$(ticks "$server")
    awk -v a=$((a1 - a0)) -v s=$((s1 - s0)) -v hz="$hz" -v t="$seconds" -v name="$name" \
        'BEGIN { printf "program %5.1f %%   %s %5.1f %%\n", a * 100 / hz / t, name, s * 100 / hz / t }'
}

wait_for() {
    for _ in $(seq 400); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
    return 1
}
