# Sourced by the scripts that end processes they started: is_child PID, signal_children SIGNAL
# PID... A pid that ended and was reaped may be another program's by now (the tests start
# thousands of processes, and pids wrap at 32768): only the script's own live children are
# signalled.
is_child() { # and not yet ended (a zombie has ended)
    local ppid stat
    [ -n "$1" ] && read -r ppid stat < <(ps -o ppid=,stat= -p "$1" 2>/dev/null) &&
        [ "$ppid" = "$$" ] && [ "${stat:0:1}" != Z ]
}
signal_children() {
    local sig=$1 pid
    shift
    for pid in "$@"; do is_child "$pid" && kill "-$sig" "$pid" 2>/dev/null; done
    return 0
}
