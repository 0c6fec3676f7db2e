# Sourced by the Wayland end-to-end scripts and benchmarks: a headless sway of its own, with a
# pointer and a keyboard a test can drive, and its outputs. Needs: sway, swaymsg, grim, wtype,
# setpriv, and the vpointer helper built beside the tests.
#   sway_need_tools             exits 77 (skipped) where a tool is missing
#   sway_start WORK VPOINTER [WIDTHxHEIGHT ...]   one output per size, side by side
#   sway_stop
#   sway_click X Y BUTTON       BUTTON: left, right
#   sway_keys KEY...            wtype's -k names (Escape, Return) or letters
#   sway_choose KEY             KEY, then Return at once (a menu entry)
#   sway_shot FILE [OUTPUT]
# After sway_start, WAYLAND_DISPLAY, SWAYSOCK and XDG_RUNTIME_DIR point at the session, for
# clients run as the calling user.

source "$(dirname "${BASH_SOURCE[0]}")/children.sh"
sway_missing() { # prints the first missing tool
    local tool
    for tool in sway swaymsg grim wtype setpriv; do
        command -v "$tool" >/dev/null || { echo "$tool"; return 0; }
    done
    return 1
}

# An end-to-end test skips (exit 77) where sway, its tools, ImageMagick or Qt's Wayland plugin
# are missing; lib.sh is sourced first.
sway_need_tools() {
    local missing
    if missing=$(sway_missing); then
        echo "SKIP: $missing is not installed (scripts/setup installs sway, grim, wtype)"
        exit 77
    fi
    command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
    need_qt_wayland
}

sway_pid=
sway_pointer_pid=
sway_keyboard_pid=
sway_layout_width=0
sway_layout_height=0

# The compositor refuses to run as root: it runs as nobody, in a folder of its own that the
# calling user can reach too.
sway_start() {
    local work=$1 vpointer=$2
    shift 2
    local sizes=("$@")
    [ ${#sizes[@]} -gt 0 ] || sizes=(1280x800)
    sway_dir="$work/sway"
    mkdir -p "$sway_dir/runtime" "$work/client-runtime"
    chmod 755 "$work" "$sway_dir"
    chmod 700 "$sway_dir/runtime" "$work/client-runtime"
    local user=nobody group=nogroup
    [ "$(id -u)" -ne 0 ] && user=$(id -un) && group=$(id -gn)
    [ "$(id -u)" -eq 0 ] && chown "$user:$group" "$sway_dir/runtime"
    {
        echo "output * bg #3c8c3c solid_color"
        echo "default_border none"
        echo "focus_follows_mouse no"
        # The pointer would show in the screenshots.
        echo "seat * hide_cursor 100"
        # A small window of another program, at its own size as on a stacking desktop.
        echo "for_window [class=\"Xmessage\"] floating enable"
        echo "xwayland ${SWAY_XWAYLAND:-disable}"
    } >"$sway_dir/config"
    chmod 644 "$sway_dir/config"
    # XWayland, as the compositor's user, could not make the X sockets' folder as root would.
    [ -d /tmp/.X11-unix ] || { mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix; }
    local as_user=()
    [ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid="$user" --regid="$group" --clear-groups)
    # grim captures full-screen surfaces only without direct scan-out.
    env -i PATH="$PATH" HOME="$sway_dir" XDG_RUNTIME_DIR="$sway_dir/runtime" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        WLR_HEADLESS_OUTPUTS=1 \
        "${as_user[@]}" sway -D noscanout -c "$sway_dir/config" >"$sway_dir/sway.log" 2>&1 &
    sway_pid=$!
    local socket= deadline=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$deadline" ]; do
        socket=$(find "$sway_dir/runtime" -maxdepth 1 -name 'sway-ipc.*.sock' 2>/dev/null | head -1)
        [ -n "$socket" ] && [ -S "$sway_dir/runtime/wayland-1" ] && break
        kill -0 "$sway_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ -z "$socket" ] || [ ! -S "$sway_dir/runtime/wayland-1" ]; then
        echo "sway did not start: $(tail -5 "$sway_dir/sway.log")"
        return 1
    fi
    export SWAYSOCK=$socket WAYLAND_DISPLAY="$sway_dir/runtime/wayland-1"
    export XDG_RUNTIME_DIR="$work/client-runtime"
    unset DISPLAY
    local i x=0 height=0
    for ((i = 0; i < ${#sizes[@]}; i++)); do
        [ "$i" -gt 0 ] && { swaymsg -q create_output || return 1; }
        local w=${sizes[$i]%x*} h=${sizes[$i]#*x}
        swaymsg -q output "HEADLESS-$((i + 1))" mode "${w}x${h}" position "$x" 0 || return 1
        x=$((x + w))
        [ "$h" -gt "$height" ] && height=$h
    done
    sway_layout_width=$x
    sway_layout_height=$height
    # A headless seat has no devices: a virtual pointer, and wtype waiting on its input as the
    # keyboard, both before any client that wants them starts.
    mkfifo "$sway_dir/pointer" "$sway_dir/keys"
    "$vpointer" <"$sway_dir/pointer" >"$sway_dir/pointer.out" 2>&1 &
    sway_pointer_pid=$!
    exec {sway_pointer_fd}>"$sway_dir/pointer"
    deadline=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$deadline" ]; do
        grep -q ready "$sway_dir/pointer.out" && break
        sleep 0.05
    done
    grep -q ready "$sway_dir/pointer.out" || { echo "no virtual pointer: $(cat "$sway_dir/pointer.out")"; return 1; }
    wtype -s 86400000 "" 2>/dev/null &
    sway_keyboard_pid=$!
    return 0
}

sway_stop() {
    [ -n "${sway_pointer_fd:-}" ] && exec {sway_pointer_fd}>&- && sway_pointer_fd=
    signal_children TERM $sway_keyboard_pid $sway_pointer_pid
    is_child "$sway_pid" && kill "$sway_pid" 2>/dev/null && wait "$sway_pid" 2>/dev/null
    sway_pid= sway_pointer_pid= sway_keyboard_pid=
}

# Waits for the helper to answer the n-th command.
sway_pointer_do() {
    local before
    before=$(grep -c '^ok' "$sway_dir/pointer.out")
    echo "$*" >&"$sway_pointer_fd"
    local deadline=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$deadline" ]; do
        [ "$(grep -c '^ok' "$sway_dir/pointer.out")" -gt "$before" ] && return 0
        sleep 0.02
    done
    echo "the virtual pointer did not answer: $*" >&2
    return 1
}

sway_click() {
    local code=272
    [ "$3" = right ] && code=273
    # A move away and back: a surface that appeared under a resting pointer gets it then.
    sway_pointer_do move "$(($1 > 0 ? $1 - 1 : 1))" "$2" "$sway_layout_width" "$sway_layout_height" &&
        sway_pointer_do move "$1" "$2" "$sway_layout_width" "$sway_layout_height" &&
        sway_pointer_do click "$code" &&
        date +%s%N >"$sway_dir/pointer-moved"
}

# sway hides the pointer 100 ms after it last moved (the screenshots would show it), which takes
# it off the surface beneath; a menu then drops the entry the keys had chosen. A person's keys
# come later than that after a click; the test's wait for it.
sway_keys() {
    local k args=() moved now
    moved=$(cat "$sway_dir/pointer-moved" 2>/dev/null) || moved=0
    now=$(date +%s%N)
    [ $((now - moved)) -lt 200000000 ] && sleep "0.$(printf '%09d' $((200000000 - (now - moved))))"
    for k in "$@"; do
        if [ ${#k} -eq 1 ]; then args+=("$k"); else args+=(-k "$k"); fi
    done
    wtype "${args[@]}"
}

# Chooses a menu entry with KEY and takes it with Return at once: the menu closes within a frame
# of the repaint that showed the entry chosen.
sway_choose() {
    sway_keys "$1" Return
}

sway_shot() {
    if [ -n "${2:-}" ]; then grim -o "$2" "$1"; else grim "$1"; fi
}
