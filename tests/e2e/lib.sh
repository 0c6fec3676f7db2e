# Sourced by the X11 end-to-end scripts: the throwaway folder, the processes to end, polling,
# Xvfb, and the program's windows as xdotool and xwininfo see them.
#   need_tools HINT TOOL...     exits 77 (skipped) naming the first missing tool; HINT says what
#                               installs it
#   work                        a throwaway folder; cleanup (on exit) ends app_pid and the pids
#                               (last first: stop_processes) and removes it
#   fail MESSAGE                says FAIL and exits 1
#   until_true SECONDS CMD...   polls CMD every 50 ms for at most SECONDS
#   start_xvfb ARG...           Xvfb on a display it picks itself, in pids; DISPLAY exported
#   copy_program BINARY FOLDER  the program as FOLDER/pavonel
#   window_up, notice_up        the cover window, the notice box is on the screen
#   menu_open, menu_closed      a pop-up menu is, or none is, on the screen
# A script with more to say on failure or more to end defines its own fail or cleanup after
# sourcing this.

need_tools() {
    local hint=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed ($hint)"
            exit 77
        fi
    done
}

work=$(mktemp -d)
pids=()
app_pid=
stop_processes() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
}
cleanup() {
    stop_processes
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Polls a condition every 50 ms for at most $1 seconds.
until_true() {
    local limit=$(($1 * 20)); shift
    for ((i = 0; i < limit; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

# Xvfb picks a free display itself and writes its number.
start_xvfb() {
    mkfifo "$work/display"
    Xvfb -displayfd 3 "$@" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    read -r -t 20 display <"$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$display"
}

# The program keeps its settings beneath its own folder: tests run a copy in a throwaway one.
copy_program() {
    mkdir -p "$2"
    cp "$1" "$2/pavonel"
}

window_up() { xdotool search --onlyvisible --name '^Form1$'; }
notice_up() { xdotool search --onlyvisible --name '^Pavonel$'; }
# Override-redirect popups are the menu: count the mapped ones of the root's children.
popups() { xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r id; do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
            xwininfo -id "$id" | grep -q 'IsViewable' && echo "$id"
    done | wc -l; }
menu_open() { [ "$(popups)" -gt 0 ]; }
menu_closed() { [ "$(popups)" -eq 0 ]; }
