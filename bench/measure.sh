# Sourced by the benchmarks after tests/e2e/lib.sh: what only they measure with. A missing tool
# stops a benchmark (status 1): there is nothing to skip.
#   make_picture FILE           a 1920x1080 JPEG that decodes like a photograph
#   cpu_share SECONDS PID NAME  share of one core of app_pid and of PID over SECONDS, in per cent
#   thread_ns PID               nanoseconds on a CPU of each thread, a line "tid ns" each
#   ns_between LINES LINES      nanoseconds from the one thread_ns to the other
#   all_wakes PID               voluntary context switches of all its threads
#   kb PID FIELD                a field of /proc/PID/status in kB (VmHWM, VmRSS)

missing_status=1

# Orange at the top, purple at the bottom, with noise so it decodes like a photograph.
make_picture() {
    convert -size 1920x1080 gradient:orange-purple -attenuate 0.4 +noise Gaussian -quality 90 "$1"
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

thread_ns() {
    local t
    for t in /proc/"$1"/task/*; do
        [ -r "$t/schedstat" ] && echo "${t##*/} $(cut -d' ' -f1 "$t/schedstat" 2>/dev/null)"
    done
}
# A thread that ended in between (Qt's idle image-scaling threads do) counts for nothing, not for
# minus all it had.
ns_between() {
    awk 'NR == FNR { was[$1] = $2; next } $2 != "" { s += $2 - was[$1] } END { printf "%.0f\n", s }' \
        <(echo "$1") <(echo "$2")
}
all_wakes() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {printf "%.0f\n", s}'; }
kb() { awk -v k="$2" '$1 == k ":" {print $2}' "/proc/$1/status"; }
