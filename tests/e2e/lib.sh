# The one shell library of the end-to-end scripts and the benchmarks (bench/measure.sh adds what
# only the benchmarks measure): the throwaway folder, the processes to end, polling, Xvfb, the
# program's copy and settings, its windows as xdotool and xwininfo see them, and the screenshot
# checks of the Wayland ones.
#   need_tools HINT TOOL...     exits naming the first missing tool, HINT saying what installs it:
#                               77 (skipped), or missing_status where that is set (benchmarks: 1)
#   need_qt_wayland             the same where Qt's Wayland platform plugin is missing
#   work                        a throwaway folder; cleanup (on exit) ends app_pid and the pids
#                               (last first: stop_processes) and removes it
#   is_child PID, signal_children SIGNAL PID...  for ending only the script's own processes
#   fail MESSAGE                says FAIL, shows the end of $work/pavonel.log if any, exits 1
#   until_true SECONDS CMD...   polls CMD every 50 ms for at most SECONDS
#   until_true_clock SECONDS CMD...  the same by the clock, with a last try at the end: for
#                               checks that take a while themselves (a screenshot)
#   start_xvfb ARG...           Xvfb (run as xvfb_command, say under taskset) on a display it
#                               picks itself: xvfb_pid, in pids; DISPLAY exported
#   stop_xvfb [PID]             ends that X server (xvfb_pid) and takes it out of pids
#   weston_start ARG...         weston on that X server (weston_pid), as nobody where run as
#                               root, its log in $work/weston.log; WAYLAND_DISPLAY and
#                               XDG_RUNTIME_DIR exported for the program
#   weston_stop                 ends it and waits for it: before its X server goes
#   copy_program BINARY FOLDER  the program as FOLDER/pavonel
#   settings FOLDER LINE...     the settings file (ini) of a copy in FOLDER, lines under [Pavonel]
#   window_up, notice_up        the cover window, the notice box is on the screen (notice_gone)
#   menu_open, menu_closed      a pop-up menu is, or none is, on the screen
#   app_gone                    app_pid has ended
#   ended_by_esc                the Esc just sent ended app_pid, with status 0
#   picture_program BINARY      a copy in $work/app whose settings (ini) name a picture of one
#                               colour (picture)
#   running                     app_pid has not ended
#   keep_shots                  copies $work/shot*.png to $PAVONEL_E2E_SHOTS where that is set
#   colours OUTPUT, only_colour OUTPUT HEX, pixel OUTPUT X Y, is_pixel, not_pixel, grey HEX,
#   star_field OUTPUT
#                               what the script's own `shot OUTPUT` (-> file name) shows
# A script with more to say on failure or more to end defines its own fail or cleanup after
# sourcing this. Safe under set -eu.

missing_status=77
need_tools() {
    local hint=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null && continue
        if [ "$missing_status" = 77 ]; then
            echo "SKIP: $tool is not installed ($hint)"
        else
            echo "$(basename "$0"): $tool is not installed ($hint)" >&2
        fi
        exit "$missing_status"
    done
}

work=$(mktemp -d)
pids=()
app_pid=
source "$(dirname "${BASH_SOURCE[0]}")/children.sh"
stop_processes() {
    local i indices=("${!pids[@]}")
    signal_children TERM $app_pid
    for ((i = ${#indices[@]} - 1; i >= 0; i--)); do
        signal_children TERM "${pids[indices[i]]}"
    done
}
cleanup() {
    stop_processes
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    [ -f "$work/pavonel.log" ] && sed 's/^/  pavonel: /' "$work/pavonel.log" | tail -20
    exit 1
}
# Polls a condition every 50 ms for at most $1 seconds.
until_true() {
    local limit=$(($1 * 20)) i
    shift
    for ((i = 0; i < limit; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

until_true_clock() {
    local deadline=$((SECONDS + $1))
    shift
    while [ "$SECONDS" -lt "$deadline" ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    "$@" >/dev/null 2>&1
}

need_qt_wayland() {
    if ! compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null; then
        echo "SKIP: Qt's Wayland platform plugin is not installed (scripts/setup installs qt6-wayland)"
        exit 77
    fi
}

# Xvfb picks a free display itself and writes its number. A slow start (under valgrind, on a
# loaded machine) is given a minute.
xvfb_command=(Xvfb)
xvfb_pid=
start_xvfb() {
    [ -p "$work/display" ] || mkfifo "$work/display"
    "${xvfb_command[@]}" -displayfd 3 "$@" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    pids+=("$xvfb_pid")
    read -r -t 60 display <"$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$display"
}
stop_xvfb() {
    local pid=${1:-$xvfb_pid} i
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    for i in "${!pids[@]}"; do [ "${pids[i]}" = "$pid" ] && unset 'pids[i]'; done
    [ "$pid" = "$xvfb_pid" ] && xvfb_pid=
    return 0
}

# Weston refuses to run as root: it runs as nobody, in a runtime folder of its own.
weston_pid=
weston_start() {
    local as_user=()
    mkdir -p "$work/weston" "$work/client-runtime"
    chmod 755 "$work"
    chmod 700 "$work/weston" "$work/client-runtime"
    if [ "$(id -u)" -eq 0 ]; then
        chown nobody:nogroup "$work/weston"
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    env -i PATH="$PATH" HOME="$work/weston" XDG_RUNTIME_DIR="$work/weston" DISPLAY="$DISPLAY" \
        "${as_user[@]}" weston --backend=x11-backend.so --use-pixman --socket=wayland-1 "$@" \
        >"$work/weston.log" 2>&1 &
    weston_pid=$!
    export WAYLAND_DISPLAY="$work/weston/wayland-1" XDG_RUNTIME_DIR="$work/client-runtime"
}
weston_stop() {
    is_child "$weston_pid" && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    weston_pid=
}

# The program keeps its settings beneath its own folder: each run gets a copy in a throwaway one.
copy_program() {
    mkdir -p "$2"
    cp "$1" "$2/pavonel"
}
settings() {
    local folder=$1 line
    shift
    mkdir -p "$folder/$(id -un)"
    ini="$folder/$(id -un)/Pavonel.ini"
    { printf '[Pavonel]\r\n'; for line in "$@"; do printf '%s\r\n' "$line"; done; } >"$ini"
}

window_up() { xdotool search --onlyvisible --name '^Form1$'; }
notice_up() { xdotool search --onlyvisible --name '^Pavonel$'; }
notice_gone() { ! notice_up; }
# Override-redirect popups other than the covers (which are override-redirect on X11 too) are
# the menu: count the mapped ones of the root's children.
popups() { xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r id; do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
            xwininfo -id "$id" | grep -q 'IsViewable' &&
            ! xprop -id "$id" WM_NAME | grep -q '"Form1"\|"frmMain"' && echo "$id"
    done | wc -l; }
menu_open() { [ "$(popups)" -gt 0 ]; }
menu_closed() { [ "$(popups)" -eq 0 ]; }

app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
ended_by_esc() {
    until_true 20 app_gone || fail "Esc did not end the program"
    wait "$app_pid"
    local status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/pavonel.log")"
}

picture_program() {
    picture=c83c14
    convert -size 64x48 "xc:#$picture" "BMP3:$work/picture.bmp" || fail "no test picture"
    copy_program "$1" "$work/app"
    settings "$work/app" "Image=$work/picture.bmp"
}
running() { kill -0 "$app_pid" 2>/dev/null; }
# PAVONEL_E2E_SHOTS=folder keeps the screenshots for a look.
keep_shots() {
    [ -n "${PAVONEL_E2E_SHOTS:-}" ] && mkdir -p "$PAVONEL_E2E_SHOTS" &&
        cp "$work"/shot*.png "$PAVONEL_E2E_SHOTS/" 2>/dev/null
}

# The colours of an output, most frequent first, as "count hex".
colours() {
    local f
    f=$(shot "$1") || return 1
    convert "$f" -format '%c' histogram:info:- | sort -rn |
        sed -E 's/^ *([0-9]+):.*#([0-9A-Fa-f]{6}).*/\1 \2/' | tr 'A-F' 'a-f'
}
only_colour() { # every pixel of output $1 is colour $2
    local c
    c=$(colours "$1") || return 1
    [ "$(echo "$c" | wc -l)" -eq 1 ] && [ "$(echo "$c" | cut -d' ' -f2)" = "$2" ]
}
grey() { [ "${1:0:2}" = "${1:2:2}" ] && [ "${1:2:2}" = "${1:4:2}" ]; }
# Output $1 is black with grey dots (the pointer's square is painted over with the colour
# $picture).
star_field() {
    local count hex total=0 black=0
    while read -r count hex; do
        [ "$hex" = "$picture" ] && continue
        grey "$hex" || return 1
        total=$((total + count))
        [ "$hex" = 000000 ] && black=$count
    done < <(colours "$1")
    [ "$total" -gt 0 ] && [ $((black * 10)) -ge $((total * 9)) ]
}
pixel() { # pixel OUTPUT X Y (within the output) -> hex
    local f
    f=$(shot "$1") || return 1
    convert "$f" -crop "1x1+$2+$3" -format '%[hex:p{0,0}]' info: | cut -c1-6 | tr 'A-F' 'a-f'
}
not_pixel() { [ "$(pixel "$1" "$2" "$3")" != "$4" ]; }
is_pixel() { [ "$(pixel "$1" "$2" "$3")" = "$4" ]; }

# The star field: a right click on a dot opens nothing (a dot takes the click), and a dot's
# label reaches some 20 pixels either side of its ink and 32 above or below it. Dots only move
# leftwards, at most 100 twips (6.7 pixels) a step of 10 ms, and come back at the right edge.
# Clear to the right edge of its row band, a place stays free of dots for as long as the nearest
# dot to its left takes to go round: at least the band's clear width at the fastest speed.
#   dot_free_spot OUTPUT -> "X Y SECONDS": a place of the last screenshot with no dot near it
#                       or anywhere to its right in its band, and how long it stays free
#   star_click OUTPUT ORIGIN_X CLICK  right-clicks OUTPUT's star field (ORIGIN_X: where OUTPUT
#                       starts in the layout; CLICK X Y right: the script's click) at a free
#                       place (star_click_at) and waits for the menu there; clicks again only
#                       where the click took longer than the place was sure to stay free
dot_free_spot() {
    local f
    f=$(shot "$1") || return 1
    # Cells of 8x8 pixels: a cell any pixel of which is not black holds ink.
    read -r w h < <(convert "$f" -format '%w %h\n' info:) || return 1
    convert "$f" -fill white +opaque black -scale "$((w / 8))x$((h / 8))!" txt:- |
        awk -F'[,: ]+' -v w="$w" -v h="$h" '
            NR > 1 && $0 !~ /#000000/ { if (!($2 in right) || $1 > right[$2]) right[$2] = $1 }
            END {
                best = -1
                # Rows that leave room for the menu beneath and beside the click.
                for (r = 5; r * 8 + 4 < h - 200; r++) {
                    start = 0
                    for (rr = r - 4; rr <= r + 4; rr++)
                        if (rr in right && (right[rr] + 1) * 8 + 24 > start) start = (right[rr] + 1) * 8 + 24
                    if (start < 40) start = 40
                    if (best < 0 || start < best) { best = start; y = r * 8 + 4 }
                }
                if (best < 0 || best > w - 400) exit 1
                # The nearest dot has to go round: out at the left and back in from the right.
                printf "%d %d %.2f\n", best, y, (w - best - 24) / 667
            }'
}
star_click() {
    local out=$1 origin=$2 click=$3 spot x y free t0 took
    for _ in $(seq 40); do
        t0=$(date +%s%N)
        spot=$(dot_free_spot "$out") || continue
        read -r x y free <<<"$spot"
        # Room for a click that takes its time on a loaded machine.
        awk -v s="$free" 'BEGIN { exit !(s >= 1.2) }' || continue
        "$click" $((origin + x)) "$y" right || return 1
        took=$((($(date +%s%N) - t0) / 1000000))
        star_click_at="$x $y"
        until_true_clock 20 menu_shown "$out" "$x" "$y" && return 0
        # What the compositor showed may be some frames behind the program's dots.
        [ $((took + 300)) -le "$(awk -v s="$free" 'BEGIN { printf "%d", s * 1000 }')" ] && return 1
        echo "no menu, but the click took $took ms and no dot could reach $x,$y for only $free s: clicking again"
    done
    star_click_at="no place free of dots on $out"
    return 1
}
# The star field's menu stands at X Y of OUTPUT: white beneath its second item's left margin,
# which neither the pointer nor a dot can fill.
menu_shown() {
    local f
    f=$(shot "$1") || return 1
    [ "$(convert "$f" -crop "10x7+$(($2 + 8))+$(($3 + 35))" +repage -format '%c' histogram:info:- |
        sed -E 's/.*#([0-9A-Fa-f]{6}).*/\1/' | tr 'A-F' 'a-f')" = ffffff ]
}
