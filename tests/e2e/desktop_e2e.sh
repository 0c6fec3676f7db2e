#!/usr/bin/env bash
# The real program on a desktop of two monitors side by side, driven as a person would, under a
# given window manager (or none): both monitors are the cover's in both modes, the band is in
# view on the primary monitor at start, the menu and the about box come up on the monitor they
# were asked from, and Esc ends the program after each thing that could take the keyboard focus
# or a place above the cover: the about box (OK, close box), the picture dialog (cancelled,
# accepted), a message box, xmessage, Alt+Tab, an override-redirect pop-up, a window in the
# above state, other programs' full-screen windows, and monitors removed and added while running.
# A screen locker's full-screen window stays above the cover. Screenshots of every case stay
# in $PAVONEL_E2E_SHOTS when that is set. Exits 77 (skipped) where a tool or the window manager
# is missing.
#   desktop_e2e.sh <pavonel binary> <x11popup binary> none|openbox|icewm|fluxbox|xfwm4|metacity|marco|mutter|gnome-shell|muffin|cinnamon|kwin_x11|i3
# Under gnome-shell the program runs as in a GNOME session (XDG_CURRENT_DESKTOP=GNOME, GTK's file
# chooser where qt6-gtk-platformtheme is installed), and the shell's own keys are tried too: the
# overview, its application view, the run dialog, the message tray, a notification.
# (x11covered and x11smudge beside x11popup). cinnamon and muffin are run by hand only, as their
# packages are many: apt-get install --no-install-recommends cinnamon (some 120 packages), or
# muffin cinnamon-settings-daemon (whose schemas muffin reads). Muffin alone, without Cinnamon's
# shell, leaves the windows of the workspace left in view after wmctrl -s, with or without the
# program.
set -uo pipefail
export LC_ALL=C.UTF-8 # window names are Japanese
binary=$1
popup=$2
wm=$3
covered=$(dirname "$popup")/x11covered
smudge=$(dirname "$popup")/x11smudge
# Some window managers (and their panels) keep their settings behind a session bus, and kwin
# its key bindings (a service the bus starts: without it Alt+F4 and every other key of kwin's
# is dead): the script runs again inside a bus of its own, never the user's.
case $wm in xfwm4 | metacity | marco | mutter | gnome-shell | muffin | cinnamon | kwin_x11)
    if [ -z "${PAVONEL_E2E_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
        PAVONEL_E2E_BUS=1 exec dbus-run-session -- "$0" "$@"
    fi
    ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
need_tools "scripts/setup installs the end-to-end tools" \
    Xvfb xdotool xwininfo xprop xrandr xmessage import convert compare
if [ "$wm" != none ] && ! command -v "$wm" >/dev/null; then
    echo "SKIP: the window manager $wm is not installed (scripts/setup installs it)"
    exit 77
fi

cleanup() {
    stop_processes
    # A window manager may block SIGTERM for a while: never wait for ever.
    for pid in $app_pid "${pids[@]}"; do
        for ((t = 0; t < 20; t++)); do is_child "$pid" || break; sleep 0.05; done
        signal_children KILL "$pid"
    done
    rm -rf "$work"
}
shots=${PAVONEL_E2E_SHOTS:-}
[ -n "$shots" ] && mkdir -p "$shots"
fail() {
    echo "FAIL ($wm): $*"
    [ -n "$shots" ] && [ -f "$work/shot.png" ] && cp "$work/shot.png" "$shots/$wm-failed.png"
    [ -f "$work/pavonel.log" ] && sed 's/^/  pavonel: /' "$work/pavonel.log"
    exit 1
}

# Two monitors on one X screen, as xrandr makes them from one output.
start_xvfb -noreset -screen 0 3840x1080x24
xrandr --setmonitor A 1920/508x1080/286+0+0 screen >/dev/null || fail "xrandr --setmonitor A"
xrandr --setmonitor B 1920/508x1080/286+1920+0 none >/dev/null || fail "xrandr --setmonitor B"

export HOME="$work/home"
mkdir -p "$HOME"
# What the bus starts finds the display, and keeps its settings (dconf's, xfconf's, kwin's
# shortcuts) in this HOME, not the user's.
[ -n "${PAVONEL_E2E_BUS:-}" ] && dbus-update-activation-environment DISPLAY HOME
# The window managers that composite: they keep each window's pixels whatever lies above it, so
# no window is ever reported hidden.
case $wm in metacity | marco | mutter | gnome-shell | muffin | cinnamon | kwin_x11) composites=yes ;; *) composites=no ;; esac
panel=no
panel_pid=
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
case $wm in
none) ;;
openbox)
    openbox >"$work/wm.log" 2>&1 &
    pids+=($!)
    until_true 20 wm_running || fail "openbox did not start: $(cat "$work/wm.log")"
    if command -v tint2 >/dev/null; then
        tint2 >"$work/panel.log" 2>&1 &
        panel_pid=$!
        pids+=($panel_pid)
        panel=yes
    fi
    ;;
icewm)
    icewm >"$work/wm.log" 2>&1 &
    pids+=($!)
    until_true 20 wm_running || fail "icewm did not start: $(cat "$work/wm.log")"
    panel=yes # its own taskbar
    ;;
fluxbox)
    # No wallpaper: without a setter installed its helper would put up a message of its own.
    mkdir -p "$HOME/.fluxbox"
    echo "background: none" >"$HOME/.fluxbox/overlay"
    fluxbox >"$work/wm.log" 2>&1 &
    pids+=($!)
    until_true 20 wm_running || fail "fluxbox did not start: $(cat "$work/wm.log")"
    panel=yes # its own toolbar
    ;;
xfwm4)
    # Its compositor is off: on this one-output server it knows only the first monitor and
    # composites nothing on the second, whoever's window lies there.
    xfwm4 --compositor=off >"$work/wm.log" 2>&1 &
    pids+=($!)
    until_true 20 wm_running || fail "xfwm4 did not start: $(cat "$work/wm.log")"
    if command -v xfce4-panel >/dev/null; then
        xfce4-panel >"$work/panel.log" 2>&1 &
        pids+=($!)
        panel=yes
    fi
    ;;
gnome-shell)
    # It gives up at start without a system bus where systemd's seats are announced: one of its
    # own stands in (without logind, accounts or network managers on it, which it does without).
    dbus-daemon --session --nofork --print-address=3 3>"$work/system-bus" 2>/dev/null &
    pids+=($!)
    system_bus() { grep -q . "$work/system-bus"; }
    until_true 20 system_bus || fail "no bus to stand in for the system bus"
    DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/system-bus") gnome-shell --x11 --replace >"$work/wm.log" 2>&1 &
    pids+=($!)
    until_true 60 wm_running || fail "gnome-shell did not start: $(tail -5 "$work/wm.log")"
    # It opens its overview once started: a user closes it before anything else.
    started() { grep -q 'GNOME Shell started' "$work/wm.log"; }
    until_true 60 started || fail "gnome-shell did not finish starting: $(tail -5 "$work/wm.log")"
    overview() { gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
        -m org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive 2>/dev/null; }
    no_overview() {
        overview | grep -q false && return 0
        gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
            -m org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >/dev/null 2>&1
        return 1
    }
    until_true 60 no_overview || fail "gnome-shell's overview did not close: $(tail -5 "$work/wm.log")"
    export XDG_CURRENT_DESKTOP=GNOME
    panel=yes # its top bar
    ;;
mutter) # as a window and compositing manager on this X server, not a Wayland compositor
    mutter --x11 --replace >"$work/wm.log" 2>&1 &
    pids+=($!)
    until_true 30 wm_running || fail "mutter did not start: $(tail -5 "$work/wm.log")"
    ;;
cinnamon) # Cinnamon's shell and window manager in one, with its panel
    dbus-update-activation-environment XDG_CURRENT_DESKTOP=X-Cinnamon
    XDG_CURRENT_DESKTOP=X-Cinnamon cinnamon --replace >"$work/wm.log" 2>&1 &
    pids+=($!)
    until_true 60 wm_running || fail "cinnamon did not start: $(tail -5 "$work/wm.log")"
    panel=yes
    ;;
muffin) # Cinnamon's, alone: without Cinnamon's shell on top, which has its own keys and its own
    # workspace switch
    dbus-update-activation-environment XDG_CURRENT_DESKTOP=X-Cinnamon
    XDG_CURRENT_DESKTOP=X-Cinnamon muffin --x11 --replace >"$work/wm.log" 2>&1 &
    pids+=($!)
    until_true 30 wm_running || fail "muffin did not start: $(tail -5 "$work/wm.log")"
    ;;
metacity | kwin_x11)
    "$wm" >"$work/wm.log" 2>&1 &
    pids+=($!)
    until_true 30 wm_running || fail "$wm did not start: $(tail -5 "$work/wm.log")"
    ;;
marco) # MATE's, compositing by its packaged settings, with MATE's panel
    # The program is in a MATE session only where GTK's file chooser is tried.
    dbus-update-activation-environment XDG_CURRENT_DESKTOP=MATE
    XDG_CURRENT_DESKTOP=MATE marco >"$work/wm.log" 2>&1 &
    pids+=($!)
    until_true 30 wm_running || fail "marco did not start: $(tail -5 "$work/wm.log")"
    if command -v mate-panel >/dev/null; then
        XDG_CURRENT_DESKTOP=MATE mate-panel >"$work/panel.log" 2>&1 &
        pids+=($!)
        panel=yes
    fi
    ;;
i3)
    # The packaged configuration; a user's own file keeps its first-start wizard away.
    mkdir -p "$HOME/.config/i3"
    cp /etc/i3/config "$HOME/.config/i3/config"
    i3 >"$work/wm.log" 2>&1 &
    pids+=($!)
    until_true 20 wm_running || fail "i3 did not start: $(cat "$work/wm.log")"
    ;;
*) fail "unknown window manager $wm" ;;
esac
if [ "$panel" = yes ]; then
    # The panel reserves its strip: the work area is less than the screen.
    workarea_set() { xprop -root _NET_WORKAREA | grep -vq '= 0, 0, 3840, 1080'; }
    until_true 20 workarea_set || panel=no
fi

# Pictures of one colour each, so that a screenshot tells whose every pixel is.
blue=3366CC
green=33CC66
convert -size 64x48 "xc:#$blue" "BMP3:$work/blue.bmp"
convert -size 64x48 "xc:#$green" "BMP3:$work/green.bmp"
echo "this is text, not a picture" >"$work/notes.bmp"
copy_program "$binary" "$work"
mkdir -p "$work/$(id -un)"
ini="$work/$(id -un)/Pavonel.ini"

# Starts the program afresh with band (1) or not (0), and waits for both covers.
start() {
    printf '[Pavonel]\r\nTransparent=0\r\nImage=%s\r\nText=%s\r\n' "$work/blue.bmp" "$1" >"$ini"
    (cd "$work" && QT_QPA_PLATFORM=xcb exec ./pavonel) >"$work/pavonel.log" 2>&1 &
    app_pid=$!
    covers_up() { [ "$(xdotool search --onlyvisible --name '^Form1$' | wc -l)" -ge 2 ]; }
    until_true 20 covers_up || fail "no two covers appeared"
    # Painted and stacked above everything else.
    until_true_clock 20 covered_by "$blue" || fail "the covers did not show the picture"
}
# Esc (pressed where the pointer is) must end the program.
ends_with_esc() {
    xdotool key Escape
    gone() { ! kill -0 "$app_pid" 2>/dev/null; }
    until_true 20 gone || {
        shot
        fail "Esc did not end the program after $1 (the focus is on $(xdotool getwindowfocus getwindowname 2>&1))"
    }
    wait "$app_pid"
    local status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "the program ended with status $status after $1"
    echo "Esc ends it after $1"
}
shot() { import -window root "$work/shot.png" 2>/dev/null; }
keep() { [ -n "$shots" ] && cp "$work/shot.png" "$shots/$wm-$(echo "$1" | tr -c "A-Za-z0-9\n" -).png"; }
# Pixels of the region (WxH+X+Y) of the last screenshot that are not of the colour.
others() {
    convert "$work/shot.png" -crop "$2" +repage -fill white +opaque "#$1" -fill black \
        -opaque "#$1" -format '%[fx:round(mean*w*h)]' info: | awk '{printf "%d\n", $1}'
}
# The row where the band starts on the primary monitor (x = 2), or 1080 when it is below.
band_top() {
    convert "$work/shot.png" -crop 1x1080+2+0 +repage txt:- |
        awk -F'[,:]' '/#8080FF/ {print $2; found=1; exit} END {if (!found) print 1080}'
}
# Every pixel of both monitors is the picture's (over the band's top on the primary one).
covered_by() {
    shot
    local top
    top=$(band_top)
    local a b
    a=$(others "$1" "1920x${top}+0+0")
    b=$(others "$1" "1920x1080+1920+0")
    [ "$a" -eq 0 ] && [ "$b" -eq 0 ] && return 0
    echo "  not the cover's: $a pixels on A (above row $top), $b on B" >&2
    return 1
}
check_covered() {
    until_true_clock 20 covered_by "$1" || { covered_by "$1"; keep "$2"; fail "not covered after $2"; }
    keep "$2"
}
# Grey pixels only (black and the white dots), on both monitors, and dots on each.
stars_only() {
    shot
    convert "$work/shot.png" -channel R -separate "$work/r.png"
    convert "$work/shot.png" -channel G -separate "$work/g.png"
    convert "$work/shot.png" -channel B -separate "$work/b.png"
    local rg gb
    rg=$(compare -metric AE "$work/r.png" "$work/g.png" null: 2>&1)
    gb=$(compare -metric AE "$work/g.png" "$work/b.png" null: 2>&1)
    [ "$rg" = 0 ] && [ "$gb" = 0 ] || { echo "  coloured pixels: $rg, $gb" >&2; return 1; }
    local da db
    da=$(others 000000 1920x1080+0+0)
    db=$(others 000000 1920x1080+1920+0)
    [ "$da" -gt 0 ] && [ "$db" -gt 0 ] || { echo "  dots: $da on A, $db on B" >&2; return 1; }
}
# Mapped windows of the program other than the covers, by name.
program_window() { xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" | head -1; }
# The override-redirect menu's left edge, if one is shown.
menu_left() {
    xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r id; do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
            xwininfo -id "$id" | grep -q 'IsViewable' &&
            xwininfo -id "$id" | awk '/Absolute upper-left X/ {print $NF}' &&
            xwininfo -id "$id" | awk '/Width:/ {if ($NF < 1000) exit 0; else exit 1}'
    done | head -1
}
menu_on() { # A or B
    local x
    x=$(menu_left)
    [ -n "$x" ] || return 1
    if [ "$1" = B ]; then [ "$x" -ge 1920 ]; else [ "$x" -lt 1920 ]; fi
}
# Opens the menu with a right click at x,y and waits for it.
menu_at() {
    xdotool mousemove "$1" "$2" click 3
    local on=A
    [ "$1" -ge 1920 ] && on=B
    until_true 20 menu_on "$on" || { shot; fail "a right click at $1,$2 opened no menu on $on"; }
}
transient_for_a_cover() {
    local owner
    owner=$(xprop -id "$1" WM_TRANSIENT_FOR | awk '/window id/ {print $NF}')
    [ -n "$owner" ] || return 1
    xprop -id "$owner" WM_NAME | grep -q '"Form1"\|"frmMain"'
}
# What shows of a window (an id) on screen, "x y w h": its client with the window manager's
# borders (_NET_FRAME_EXTENTS; the whole frame it lies in where the window manager announces
# none, as i3), less the see-through margins GTK draws its shadow in (_GTK_FRAME_EXTENTS).
extents() { # PROPERTY ID: left right top bottom, zeros when unset
    xprop -id "$2" "$1" | awk -F'= ' '/=/ {gsub(",", ""); print $2; found = 1} END {if (!found) print "0 0 0 0"}'
}
rect_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF}
        /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}
frame_of() { # the child of the root that holds the window
    local w=$1 parent
    while parent=$(xwininfo -tree -id "$w" | awk '/Parent window id/ {print $4}') &&
        [ -n "$parent" ] && [ "$parent" != "$(xwininfo -root | awk '/Window id/ {print $4}')" ]; do
        w=$parent
    done
    echo "$w"
}
visible_rect() {
    local x y w h l r t b gl gr gt gb
    read -r x y w h < <(rect_of "$1")
    read -r l r t b < <(extents _NET_FRAME_EXTENTS "$1")
    if ! xprop -id "$1" _NET_FRAME_EXTENTS | grep -q =; then
        read -r x y w h < <(rect_of "$(frame_of "$1")")
    fi
    read -r gl gr gt gb < <(extents _GTK_FRAME_EXTENTS "$1")
    echo $((x - l + gl)) $((y - t + gt)) $((w + l + r - gl - gr)) $((h + t + b - gt - gb))
}
# Marco's compositor darkens the cover for some 20 pixels round each window it frames.
shadow=0
[ "$wm" = marco ] && shadow=24
# The window (an id) is in view: at most a tenth of the pixels where it shows are the cover's
# (under a compositing window manager, which draws the covers above every window it manages,
# the cover's would be all of them), and just outside it, all round, the cover shows: nothing
# of the desktop beside it.
window_seen() {
    local x y w h cover ring
    read -r x y w h < <(visible_rect "$1")
    shot
    cover=$((w * h - $(others "$blue" "${w}x${h}+${x}+${y}")))
    if [ "$cover" -gt $((w * h / 10)) ]; then
        echo "  the cover's colour on $cover of the window's $((w * h)) pixels at ${w}x${h}+${x}+${y}" >&2
        return 1
    fi
    # Three pixels wide, beyond the shadow the compositor draws round a window; each strip on
    # screen only.
    local o=$((shadow + 3))
    ring=$(for strip in "$((w + 2 * o))x3+$((x - o))+$((y - o))" "$((w + 2 * o))x3+$((x - o))+$((y + h + shadow))" \
        "3x$((h + 2 * shadow))+$((x - o))+$((y - shadow))" "3x$((h + 2 * shadow))+$((x + w + shadow))+$((y - shadow))"; do
        convert "$work/shot.png" -crop "$strip" +repage -fill white +opaque "#$blue" -fill black \
            -opaque "#$blue" -format '%[fx:round(mean*w*h)] ' info: 2>/dev/null
    done | awk '{s = 0; for (i = 1; i <= NF; i++) s += $i; printf "%d\n", s}')
    [ "${ring:-0}" -eq 0 ] && return 0
    echo "  $ring pixels just outside the window at ${w}x${h}+${x}+${y} are not the cover's" >&2
    return 1
}
# What the window's rectangle was made of, for a failure's message.
window_parts() {
    echo "  client $(rect_of "$1"), frame $(rect_of "$(frame_of "$1")"), frame extents" \
        "$(extents _NET_FRAME_EXTENTS "$1"), GTK's $(extents _GTK_FRAME_EXTENTS "$1")"
}
# The window is in view within the time; else the screenshot is kept and the test fails.
check_seen() { # ID WHAT
    until_true_clock 20 window_seen "$1" || {
        window_seen "$1"
        window_parts "$1"
        keep "$2-hidden"
        fail "$2 is not in view"
    }
    keep "$2"
}
close_box() { # the window manager's close (Alt+F4, i3's Alt+Shift+Q), or its message on a bare server
    case $wm in
    none) "$popup" close "$1" ;;
    i3) xdotool key alt+shift+q ;;
    *) xdotool key alt+F4 ;;
    esac
}

echo "== $wm, two monitors 1920x1080 side by side"

# At start both monitors are covered, the band in view at the work area's bottom on A.
start 1
# The band may follow the panel's strip a moment after the picture shows, under load.
band_in_view() { shot; [ "$(band_top)" -lt 1080 ]; }
[ "$panel" = yes ] && { until_true_clock 20 band_in_view || true; }
shot
top=$(band_top)
if [ "$panel" = yes ]; then
    [ "$top" -lt 1080 ] || fail "the band is out of view at start with a panel (work area $(xprop -root _NET_WORKAREA))"
    [ "$(others 8080FF "1920x30+1920+1049")" -eq $((1920 * 30)) ] || fail "a band on B"
    echo "the band is in view on A at start, from row $top"
else
    echo "no panel: the work area is the whole monitor and the band lies just below it, as designed"
fi
check_covered "$blue" start
echo "every pixel of both monitors is the cover's at start"
cover_lefts() {
    for c in $(xdotool search --onlyvisible --name '^Form1$'); do
        xwininfo -id "$c" | awk '/Absolute upper-left X/ {print $NF}'
    done | sort -n | tr '\n' ' '
}
[ "$(cover_lefts)" = "0 1920 " ] || fail "the covers are not one on each monitor: at x $(cover_lefts)"
echo "one cover on each monitor"
# Mutter once went on showing its own background over the covers for good, with every core
# busy, while they stood mapped on top holding their picture. Here what it shows is painted over
# from outside, the covers left as they are: they must be shown again.
case $wm in mutter | gnome-shell | muffin | cinnamon)
    if [ -x "$smudge" ]; then
        # Above the band, which is in view where a panel is.
        took=$("$covered" "$blue" 1000 20000 "1920x${top}+0+0" 1920x1080+1920+0 -- \
            "$smudge" 0 0 3840 1080 FF0000) || {
            shot
            keep "mutter's output painted over"
            fail "not covered after mutter's output over the covers was painted over: $took"
        }
        echo "mutter's output over the covers painted over: $took"
        check_covered "$blue" "mutter's output painted over"
    else
        echo "  (no x11smudge: scripts/setup installs libxcb-composite0-dev)"
    fi
    ;;
esac
if [ -n "$panel_pid" ] && [ "$panel" = yes ]; then
    # The panel goes and comes back: the band is laid out again for each work area.
    kill "$panel_pid"
    band_at() { shot && [ "$(band_top)" -eq "$1" ]; }
    until_true_clock 20 band_at 1080 || fail "the band was not laid out again when the panel went"
    tint2 >"$work/panel.log" 2>&1 &
    panel_pid=$!
    pids+=($panel_pid)
    until_true_clock 20 band_at "$top" || fail "the band was not laid out again when the panel came back"
    echo "the band follows the work area while running (panel gone: below the screen; back: row $top)"
fi
# Override-redirect windows in view: a menu, and the window manager's own (a toolbar).
overrides() {
    xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r id; do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
            xwininfo -id "$id" | grep -q 'IsViewable' && echo "$id"
    done
}
before_menu=$(overrides | sort)
menu_at 2880 540
echo "a right click on B opens the menu on B"
menus=$(comm -13 <(echo "$before_menu") <(overrides | sort))
xdotool key Escape # closes the menu only
menu_gone() {
    for id in $menus; do xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && return 1; done
    return 0
}
until_true 20 menu_gone || fail "Esc did not close the menu"
kill -0 "$app_pid" 2>/dev/null || fail "Esc on the open menu ended the program"
xdotool mousemove 2880 700 click 1
ends_with_esc "a left click and Esc on B"

# The about box from B, closed by OK.
start 0
menu_at 2880 540
xdotool key a a Return # the second (&A) item: the about box
until_true 20 program_window 'バージョン情報' || fail "no about box"
box=$(program_window 'バージョン情報')
transient_for_a_cover "$box" || fail "the about box belongs to no cover: $(xprop -id "$box" WM_TRANSIENT_FOR)"
# Where it stands once the window manager has placed it (it may map it elsewhere first).
left_of() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $NF}'; }
box_on() { # A or B
    local x
    x=$(left_of "$box")
    if [ "$1" = B ]; then [ "$x" -ge 1920 ]; else [ "$x" -lt 1920 ]; fi
}
if [ "$(xprop -root _NET_WORKAREA | awk -F'[=,]' '{print $4 + 0}')" -lt 3840 ] && [ "$wm" = xfwm4 ]; then
    # It takes the screen for its first monitor's size (this server has one output) and keeps
    # every window it manages there.
    echo "the about box asked from B stands at x $(left_of "$box"): $wm knows only the first monitor here"
else
    until_true 20 box_on B || fail "the about box asked from B is not on B (x $(left_of "$box"))"
fi
# The window manager has raised what it raises for a dialog once it has given the box the focus.
box_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$box" ]; }
until_true 20 box_focused || fail "the about box did not take the focus (it is on $(xdotool getwindowfocus getwindowname 2>&1))"
# The box itself is in view: its pixels, not the cover's, where it stands.
check_seen "$box" "the about box"
# Beside the box (and its frame) no panel or dock lies above the covers.
read -r bx by bw bh < <(xwininfo -id "$box" | awk '/Absolute upper-left X/ {x = $NF}
    /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF}
    END {print x - 40, y - 60, w + 80, h + 100}')
strips=("3840x${by}+0+0" "3840x$((1080 - by - bh))+0+$((by + bh))" "${bx}x${bh}+0+${by}"
    "$((3840 - bx - bw))x${bh}+$((bx + bw))+${by}")
beside_box_covered() {
    shot
    local strip
    for strip in "${strips[@]}"; do
        [ "$(others "$blue" "$strip")" -eq 0 ] || { echo "  not the cover's: $strip" >&2; return 1; }
    done
}
until_true 20 beside_box_covered || { keep about-box; fail "something lies above a cover beside the about box"; }
keep about-box
xdotool key Return # OK has the focus
until_true 20 sh -c "! xdotool search --onlyvisible --name 'バージョン情報' | grep -q ." ||
    fail "OK did not close the about box"
check_covered "$blue" "the about box closed by OK"
ends_with_esc "the about box closed by OK"

# The about box from A, closed by its close box.
start 0
menu_at 900 500
xdotool key a a Return
until_true 20 program_window 'バージョン情報' || fail "no about box"
# Alt+F4 pressed before the window manager has given the box the focus can go unseen: try again.
about_gone() { ! xdotool search --onlyvisible --name 'バージョン情報' | grep -q .; }
box=$(program_window 'バージョン情報')
until_true 20 box_on A || fail "the about box asked from A is not on A (x $(left_of "$box"))"
for attempt in 1 2 3; do
    box=$(program_window 'バージョン情報') && [ -n "$box" ] && close_box "$box"
    until_true 20 about_gone && break
done
about_gone || fail "the close box did not close the about box"
ends_with_esc "the about box closed by its close box"

# The picture dialog cancelled, then accepted with a picture, then with a file that is none: Qt's
# own (GTK's follows).
[ "$wm" = gnome-shell ] && unset XDG_CURRENT_DESKTOP
dialog_up() { [ -n "$(xdotool search --all --onlyvisible --pid "$app_pid" --class pavonel | while read -r w; do
    xprop -id "$w" WM_NAME | grep -v '"Form1"'; done)" ]; }
open_dialog() {
    menu_at 900 500
    xdotool key g
    until_true 20 dialog_up || { shot; fail "no picture dialog"; }
    local dialog
    dialog=$(xdotool search --all --onlyvisible --pid "$app_pid" --class pavonel | while read -r w; do
        xprop -id "$w" WM_NAME | grep -qv '"Form1"' && echo "$w"; done | head -1)
    transient_for_a_cover "$dialog" || fail "the picture dialog belongs to no cover"
    # What is typed next goes where the focus is.
    has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
    until_true 20 has_focus "$dialog" || fail "the picture dialog did not take the focus"
    check_seen "$dialog" "the picture dialog"
}
dialog_gone() { ! dialog_up; }
start 0
open_dialog
xdotool key Escape # cancels the dialog
until_true 20 dialog_gone || fail "Esc did not cancel the dialog"
kill -0 "$app_pid" 2>/dev/null || fail "Esc in the dialog ended the program"
check_covered "$blue" "the picture dialog cancelled"
ends_with_esc "the picture dialog cancelled"

start 0
open_dialog
xdotool type --delay 5 "$work/green.bmp"
xdotool key Return
check_covered "$green" "the picture dialog accepted"
grep -q "Image=$work/green.bmp" "$ini" || fail "the chosen picture was not remembered"
echo "the chosen picture covers both monitors"
ends_with_esc "the picture dialog accepted"

start 0
open_dialog
xdotool type --delay 5 "$work/notes.bmp"
xdotool key Return
until_true 20 program_window '^Pavonel$' || { shot; fail "no message box for a file that is no picture"; }
msg=$(program_window '^Pavonel$')
transient_for_a_cover "$msg" || fail "the message box belongs to no cover"
check_seen "$msg" "the message box"
xdotool key Return
until_true 20 sh -c "! xdotool search --all --onlyvisible --pid $app_pid --name '^Pavonel\$' | grep -q ." ||
    fail "the message box stayed"
check_covered "$blue" "a message box"
ends_with_esc "a message box"

# GTK's file chooser, which Qt's GTK platform theme puts up in a GNOME, Xfce or MATE session: the
# focus stays with it, so that Ctrl+L, the whole typed path and Esc reach it.
case $wm in openbox | metacity | marco | mutter | gnome-shell | muffin | cinnamon | kwin_x11) gtk_wm=yes ;; *) gtk_wm=no ;; esac
if [ "$gtk_wm" = yes ] && compgen -G "/usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so" >/dev/null; then
    export XDG_CURRENT_DESKTOP=GNOME
    [ "$wm" = marco ] && export XDG_CURRENT_DESKTOP=MATE
    case $wm in muffin | cinnamon) export XDG_CURRENT_DESKTOP=X-Cinnamon ;; esac
    # The one window of the program besides the covers that belongs to a cover (the menu it was
    # asked from may still be in view a moment).
    gtk_dialog() {
        xdotool search --all --onlyvisible --pid "$app_pid" | while read -r w; do
            xprop -id "$w" WM_NAME | grep -q '"Form1"' || ! transient_for_a_cover "$w" || echo "$w"
        done | head -1
    }
    gtk_up() { [ -n "$(gtk_dialog)" ]; }
    start 0
    menu_at 900 500
    xdotool key g
    until_true 20 gtk_up || { shot; fail "no GTK file chooser that belongs to a cover"; }
    dialog=$(gtk_dialog)
    dialog_focused() { [ "$(xdotool getwindowfocus)" = "$dialog" ]; }
    until_true 20 dialog_focused || { shot; fail "the GTK file chooser did not take the focus"; }
    check_seen "$dialog" "the GTK file chooser"
    # Moved, it is in view where it went (a compositor may go on clipping it by where it was).
    # GNOME's and Cinnamon's sessions keep a modal dialog attached to the window it belongs to.
    case $wm in gnome-shell | muffin | cinnamon) ;; *)
        read -r gx gy _ < <(visible_rect "$dialog")
        to=$((gx >= 300 ? gx - 200 : gx + 200))
        xdotool windowmove "$dialog" "$to" "$((gy > 200 ? gy - 100 : gy + 100))"
        gtk_moved() { local x; read -r x _ < <(visible_rect "$dialog"); [ "$x" -le $((gx - 100)) ] || [ "$x" -ge $((gx + 100)) ]; }
        until_true 20 gtk_moved || { shot; fail "the GTK file chooser did not move from x $gx"; }
        check_seen "$dialog" "the GTK file chooser moved"
        ;;
    esac
    # Keys typed before GTK has laid out its location entry are lost, and nothing outside
    # tells when it has: the path is typed again over the entry until the choice arrives.
    chosen() { grep -q "Image=$work/green.bmp" "$ini"; }
    for ((try = 1; try <= 10; try++)); do
        xdotool key ctrl+l ctrl+a
        xdotool type --delay 5 "$work/green.bmp"
        xdotool key Return
        until_true 20 chosen && break
    done
    check_covered "$green" "the GTK file chooser accepted"
    grep -q "Image=$work/green.bmp" "$ini" || fail "the path typed into the GTK file chooser did not arrive whole"
    echo "Ctrl+L and the typed path reach GTK's file chooser"
    ends_with_esc "the GTK file chooser accepted"

    start 0
    menu_at 900 500
    xdotool key g
    until_true 20 gtk_up || { shot; fail "no GTK file chooser that belongs to a cover"; }
    dialog=$(gtk_dialog)
    until_true 20 dialog_focused || { shot; fail "the GTK file chooser did not take the focus"; }
    xdotool key Escape # cancels the chooser only
    until_true 20 sh -c "xdotool search --all --onlyvisible --pid $app_pid | wc -l | grep -q '^2\$'" ||
        { shot; fail "Esc did not close the GTK file chooser"; }
    running || fail "Esc in the GTK file chooser ended the program"
    check_covered "$blue" "the GTK file chooser cancelled by Esc"
    ends_with_esc "the GTK file chooser cancelled by Esc"
    [ "$wm" = gnome-shell ] || unset XDG_CURRENT_DESKTOP
fi

# Other programs' windows: xmessage, then Alt+Tab to it.
start 0
xmessage -geometry +300+200 "hello from below" >/dev/null 2>&1 &
xmsg=$!
pids+=($xmsg)
xmessage_up() { xdotool search --onlyvisible --class xmessage | grep -q .; }
until_true 20 xmessage_up || fail "xmessage did not come up"
check_covered "$blue" "xmessage mapped after the cover"
ends_with_esc "xmessage mapped after the cover"

# A cover that comes into view again shows its picture at once: the X server fills it from the
# picture itself, before the program has heard of it. Here the program is stopped, so that it
# can neither restack nor draw, while an override-redirect pop-up (which no window manager keeps
# beneath the covers) maps over them, and another client raises the covers above it again (each
# time: the pop-up raises itself once a second).
if [ "$composites" = no ]; then
    start 0
    covers=$(xdotool search --onlyvisible --name '^Form1$')
    kill -STOP "$app_pid"
    "$popup" override 2400 200 600 400 FF0000 >"$work/popup-stopped.log" 2>&1 &
    pop=$!
    pids+=($pop)
    not_covered() { ! covered_by "$blue"; }
    until_true_clock 20 not_covered || { kill -CONT "$app_pid"; fail "the pop-up did not show over the stopped program"; }
    raised_and_covered() {
        for c in $covers; do xdotool windowraise "$c"; done
        covered_by "$blue"
    }
    until_true_clock 20 raised_and_covered || {
        covered_by "$blue"
        keep "covers raised while the program was stopped"
        kill -CONT "$app_pid"
        fail "the covers raised while the program was stopped did not show the picture"
    }
    kill -CONT "$app_pid"
    echo "covers raised while the program was stopped show the picture at once"
    kill "$pop" 2>/dev/null
    ends_with_esc "the program stopped and continued"
fi

start 0
xdotool key alt+Tab
# The focus the window manager gave away is a cover's again.
cover_focused() { xprop -id "$(xdotool getwindowfocus)" WM_NAME | grep -q '"Form1"'; }
until_true 20 cover_focused || fail "no cover has the focus after Alt+Tab"
check_covered "$blue" "Alt+Tab"
ends_with_esc "Alt+Tab"
kill "$xmsg" 2>/dev/null

# An override-redirect pop-up and a window in the above state, each raising itself every second.
# It writes its id once mapped and "raised" after each raise: popup_raised LOG COUNT.
popup_raised() { grep -q '^0x' "$1" && [ "$(grep -c '^raised' "$1")" -ge "$2" ]; }
# How long it lay above a cover after it mapped (if at all) is logged: it waits on a pipe for
# the go from the watcher.
for kind in override above; do
    start 0
    mkfifo "$work/go-$kind"
    (read -r _ <"$work/go-$kind" && exec "$popup" "$kind" 2400 100 400 300 FF0000 >"$work/popup-$kind.log" 2>&1) &
    pop=$!
    pids+=($pop)
    took=$("$covered" "$blue" 1000 20000 1920x1080+0+0 1920x1080+1920+0 -- sh -c 'echo go >"$1"' sh "$work/go-$kind") || {
        shot
        keep "a pop-up ($kind) mapped"
        fail "not covered after a pop-up ($kind) mapped: $took"
    }
    echo "a pop-up ($kind) mapped: $took"
    until_true 20 popup_raised "$work/popup-$kind.log" 0 || fail "the $kind pop-up did not come up"
    check_covered "$blue" "a pop-up ($kind) mapped"
    until_true 20 popup_raised "$work/popup-$kind.log" 1 || fail "the $kind pop-up did not raise itself"
    check_covered "$blue" "a pop-up ($kind) raised again"
    if [ "$composites" = yes ]; then
        echo "the $kind pop-up is beneath the cover"
    else
        grep -q 'hidden after' "$work/popup-$kind.log" || fail "the $kind pop-up was never hidden"
        echo "the $kind pop-up is hidden: $(grep 'hidden after' "$work/popup-$kind.log" | tr '\n' ' ')"
    fi
    ends_with_esc "a pop-up ($kind)"
    kill "$pop" 2>/dev/null
done

# A full-screen override-redirect window is a screen locker's, not a pop-up: it stays in sight.
start 0
"$popup" override 0 0 1920 1080 FF0000 >"$work/locker.log" 2>&1 &
locker=$!
pids+=($locker)
locker_shown() { shot && [ "$(others FF0000 1920x1080+0+0)" -eq 0 ]; }
until_true_clock 20 locker_shown || fail "a screen locker's window went beneath the cover"
keep screen-locker
until_true 20 popup_raised "$work/locker.log" 1 || fail "the screen locker's window did not raise itself"
# The cover has had the time to answer the raise that it answers for pop-ups.
until_true 20 popup_raised "$work/locker.log" 2 || fail "the screen locker's window did not raise itself again"
locker_shown || fail "a screen locker's window went beneath the cover later"
kill "$locker" 2>/dev/null
echo "a screen locker's full-screen window stays above the cover"
ends_with_esc "a screen locker's window"

# The window manager's own commands: workspaces, show desktop, minimise, full screen, moving the
# window elsewhere, its window menu. After each, every pixel of both monitors is the cover's and
# the keyboard focus is on a cover, so that Esc reaches it; how long a monitor lay bare after the
# command (if at all) is logged. The keys are each window manager's packaged defaults.
next_key= send_key= extra_keys=() menu_keys=()
case $wm in
openbox) next_key=ctrl+alt+Right send_key=shift+alt+Right ;;
xfwm4) next_key=ctrl+alt+Right send_key=ctrl+alt+shift+Right extra_keys=(ctrl+F2 alt+F11) ;;
metacity | mutter) next_key=ctrl+alt+Right send_key=ctrl+alt+shift+Right extra_keys=(super+Page_Down) menu_keys=(alt+space) ;;
# Marco's: Ctrl+Alt+D shows the desktop, Alt+F9 minimises, Alt+F10 and Alt+F5 maximise and
# restore, Alt+F7 and Alt+F8 move and resize, Ctrl+Alt+Tab and Ctrl+Alt+Escape give the focus to
# a panel, Alt+Escape and Alt+F6 to another window, Alt+F2 asks the panel for its run dialog;
# Alt+F1 opens the panel's main menu.
marco) next_key=ctrl+alt+Right send_key=ctrl+alt+shift+Right menu_keys=(alt+F1 alt+space)
    extra_keys=(ctrl+alt+d alt+F9 alt+F10 alt+F5 alt+F7 alt+F8 ctrl+alt+Tab ctrl+alt+Escape alt+Escape alt+F6 alt+F2) ;;
# Muffin's (Cinnamon's settings): Super+D shows the desktop, Super+Shift+Right moves a window to
# the next monitor, Super+Left and Super+Right tile it, Alt+F1 is a workspace switch too.
muffin) next_key=ctrl+alt+Right send_key=ctrl+alt+shift+Right menu_keys=(alt+space)
    extra_keys=(super+d alt+F10 alt+F5 alt+F7 alt+F8 super+shift+Right super+Left super+Right alt+F1 ctrl+alt+Tab) ;;
# Cinnamon's: Ctrl+Alt+Up (and Alt+F1) shows every workspace, Ctrl+Alt+Down every window, Super
# the main menu, Alt+F2 the run dialog; each takes the keys until it is closed.
cinnamon) next_key=ctrl+alt+Right send_key=ctrl+alt+shift+Right menu_keys=(ctrl+alt+Up ctrl+alt+Down super alt+F1 alt+F2 alt+space)
    extra_keys=(super+d alt+F10 alt+F5 alt+F7 alt+F8 super+shift+Right super+Left super+Right ctrl+alt+Tab) ;;
# The overview (Super, Super+S) and its application view (Super+A) are closed by the program.
gnome-shell) next_key=super+Page_Down send_key=shift+super+Page_Down menu_keys=(alt+space)
    extra_keys=(ctrl+alt+Right super+h super+Up super super+s super+a) ;;
kwin_x11) next_key=ctrl+F2 extra_keys=(super+Page_Down) menu_keys=(alt+F3) ;;
i3) next_key=alt+2 send_key=alt+shift+2 extra_keys=(alt+shift+minus) ;;
icewm) next_key=ctrl+alt+Right ;;
fluxbox) next_key=ctrl+F2 ;;
esac
desktop() { xprop -root _NET_CURRENT_DESKTOP | awk '/=/ {print $NF}'; }
focus_on_cover() { xdotool getwindowfocus getwindowname 2>/dev/null | grep -qx 'Form1'; }
# wm_command WHAT COMMAND...: runs it, watching the screen from just before.
wm_command() {
    local what=$1 took
    shift
    took=$("$covered" "$blue" 1000 20000 1920x1080+0+0 1920x1080+1920+0 -- "$@") || {
        shot
        keep "$what"
        fail "not covered after $what ($*): $took"
    }
    until_true 20 focus_on_cover || fail "the focus is not on a cover after $what: $(xdotool getwindowfocus getwindowname 2>&1)"
    echo "$what: $took"
}
if [ "$wm" != none ] && command -v wmctrl >/dev/null; then
    start 0
    xmessage -geometry +300+200 "a window on the first workspace" >/dev/null 2>&1 &
    pids+=($!)
    until_true 20 xmessage_up || fail "xmessage did not come up"
    first=$(desktop)
    if [ -n "$next_key" ]; then
        wm_command "the next workspace by key ($next_key)" xdotool key "$next_key"
        echo "  workspace $first -> $(desktop)"
        [ "$(desktop)" != "$first" ] || echo "  (the key did not change the workspace here)"
    fi
    wm_command "wmctrl -s 0" wmctrl -s 0
    if [ "$(xprop -root _NET_NUMBER_OF_DESKTOPS | awk '/=/ {print $NF}')" -ge 2 ]; then
        wm_command "wmctrl -s 1" wmctrl -s 1
        [ "$(desktop)" = 1 ] || fail "wmctrl -s 1 did not change the workspace (now $(desktop))"
        wm_command "wmctrl -s 0 again" wmctrl -s 0
    fi
    wm_command "show desktop (wmctrl -k on)" wmctrl -k on
    wm_command "show desktop off (wmctrl -k off)" wmctrl -k off
    for cover in $(xdotool search --onlyvisible --name '^Form1$'); do
        wm_command "minimise (xdotool windowminimize)" xdotool windowminimize "$cover"
        wm_command "full screen toggled (wmctrl -i -r)" wmctrl -i -r "$cover" -b toggle,fullscreen
        wm_command "maximised toggled (wmctrl -i -r)" wmctrl -i -r "$cover" -b toggle,maximized_vert,maximized_horz
    done
    wm_command "full screen toggled (wmctrl -r :ACTIVE:)" wmctrl -r :ACTIVE: -b toggle,fullscreen
    [ -n "$send_key" ] && wm_command "move to the next workspace by key ($send_key)" xdotool key "$send_key"
    for key in "${extra_keys[@]}"; do wm_command "the key $key" xdotool key "$key"; done
    for key in "${menu_keys[@]}"; do
        [ -n "$app_pid" ] || start 0
        wm_command "the menu of $key" xdotool key "$key"
        # Its own key grab may take one Esc to close the menu; the next one ends the program.
        xdotool key Escape
        # Either the menu took it or the program ends: the program is given time to.
        until_true 5 sh -c "! kill -0 $app_pid"
        if ! running; then
            wait "$app_pid" || fail "the program ended with status $? after the menu of $key"
            app_pid=
            echo "Esc ends it after the menu of $key (the menu took no key)"
        fi
    done
    [ -n "$app_pid" ] && ends_with_esc "the window manager's own commands"
fi

# GNOME Shell's own: a notification's banner lies beneath the covers; its run dialog (Alt+F2) and
# message tray (Super+V) lie above them with the shell's grab of the keyboard, so Esc closes them
# and the next Esc ends the program.
if [ "$wm" = gnome-shell ]; then
    # Started while the overview is open (a window that maps does not close it): it is closed.
    xdotool key super
    overview_open() { overview | grep -q true; }
    until_true 20 overview_open || fail "the Super key opened no overview"
    start 0
    ends_with_esc "a start over the overview"
    # The shell's notification service runs on gjs.
    notifications() { gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications | grep -q true; }
    start 0
    if until_true 20 notifications; then
        wm_command "a notification" sh -c 'gdbus call --session -d org.freedesktop.Notifications \
            -o /org/freedesktop/Notifications -m org.freedesktop.Notifications.Notify \
            e2e 0 "" "A notification" "over the cover" "[]" "{}" 5000 >"$1"' sh "$work/notified"
        grep -q uint32 "$work/notified" || fail "the shell took no notification: $(cat "$work/notified")"
        ends_with_esc "a notification"
    else
        echo "  (no notifications: the shell's service for them needs gjs, which scripts/setup installs)"
        ends_with_esc "the shell without notifications"
    fi
    uncovered() { ! covered_by "$blue" 2>/dev/null; }
    for key in alt+F2 super+v; do
        start 0
        xdotool key "$key"
        if until_true_clock 20 uncovered; then
            keep "the shell's own ($key)"
            took=$("$covered" "$blue" 1000 20000 1920x1080+0+0 1920x1080+1920+0 -- xdotool key Escape) || {
                shot
                keep "the shell's own ($key) closed"
                fail "not covered after Esc closed what $key opened: $took"
            }
            echo "Esc closes what $key opened: $took"
            running || fail "the Esc that closed what $key opened ended the program"
            until_true 20 focus_on_cover || fail "the focus is not on a cover after $key: $(xdotool getwindowfocus getwindowname 2>&1)"
        else
            echo "  ($key showed nothing above the covers)"
        fi
        ends_with_esc "the shell's own ($key)"
    done
fi

# Other programs' windows full screen on either monitor: one that asks for it as it maps (as a
# video player does), one that the window manager makes full screen later, by wmctrl and by its
# own key; on i3 also its restart in place with one on each monitor, which makes their frames
# anew above everything. Each fills a monitor, and so does the frame around it (i3's frames are
# override-redirect, as a screen locker's window is): they are no screen locker's and lie
# beneath the covers all the same, and Esc still ends the program.
if [ "$wm" != none ] && command -v wmctrl >/dev/null; then
    # The window and its border (xwininfo's upper left is the border's) stand over the whole of
    # monitor $2 (kwin_x11 and mutter know one output here, and put a full-screen window over
    # both monitors).
    fills() {
        local x0=0
        [ "$2" = B ] && x0=1920
        xwininfo -id "$1" | awk -v x0=$x0 '/Absolute upper-left X/ {x = $NF}
            /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF}
            /Border width:/ {b = $NF}
            END {exit !(x <= x0 && x + w + 2 * b >= x0 + 1920 && y <= 0 && y + h + 2 * b >= 1080)}'
    }
    # Where a compositor runs the screenshots tell little: the stacking order is looked at too.
    beneath_covers() { # the window's frame lies below every cover
        local frame
        frame=$(printf '0x%x' "$(frame_of "$1")")
        xwininfo -root -children | awk -v f="$frame" -v covers="$(for c in $(xdotool search --onlyvisible --name '^Form1$'); do
            printf '0x%x ' "$c"; done)" 'BEGIN {n = split(covers, c, " "); for (i = 1; i <= n; i++) cover[c[i]] = 1}
            /^ +0x/ && !done {if ($1 in cover) seen++; if ($1 == f) {ok = seen == n && n >= 2; done = 1}}
            END {exit !ok}'
    }
    # full_and_covered WINDOW MONITOR WHAT
    full_and_covered() {
        # xfwm4 may keep every window it manages on the first monitor here (see the about box).
        placed() { fills "$1" "$2" || { [ "$wm" = xfwm4 ] && fills "$1" A; }; }
        until_true 20 placed "$1" "$2" ||
            fail "$wm did not put the window over $2 after $3: $(xwininfo -id "$1" | grep -E 'upper-left|Width|Height|Border' | tr -s ' \n' ' ')"
        check_covered "$blue" "$3"
        until_true 20 beneath_covers "$1" ||
            fail "the window's frame $(frame_of "$1") is not beneath the covers after $3: $(xwininfo -root -children | grep -E '^ +0x' | head -n 6)"
    }
    gone_pid() { ! kill -0 "$1" 2>/dev/null; }
    start 0
    fulls=()
    for at in A B; do
        left=300
        [ "$at" = B ] && left=2220
        # A tiling window manager puts a new window where its focus is.
        [ "$wm" = i3 ] && i3-msg "focus output $at" >/dev/null
        mkfifo "$work/go-full-$at"
        (read -r _ <"$work/go-full-$at" && exec "$popup" fullscreen "$left" 200 400 300 FF0000 >"$work/full-$at.log" 2>&1) &
        fulls+=($!)
        pids+=($!)
        wm_command "another program's window mapped full screen on $at" sh -c 'echo go >"$1"' sh "$work/go-full-$at"
        until_true 20 grep -q '^0x' "$work/full-$at.log" || fail "the full-screen window did not come up on $at"
        full_and_covered "$(head -1 "$work/full-$at.log")" "$at" "another program's window mapped full screen on $at"
        [ "$composites" = yes ] || grep -q 'hidden after' "$work/full-$at.log" ||
            fail "the window mapped full screen on $at was never hidden"
    done
    if [ "$wm" = i3 ]; then
        wm_command "i3 restarted in place (alt+shift+r)" xdotool key alt+shift+r
        for at in A B; do
            full_and_covered "$(head -1 "$work/full-$at.log")" "$at" "i3 restarted with a full-screen window on $at"
        done
    fi
    # One at a time from here: beside a full-screen window i3 gives a new one no room (and
    # xmessage fails on a window of no size).
    for pid in "${fulls[@]}"; do
        kill "$pid"
        until_true 20 gone_pid "$pid" || fail "a full-screen window did not end"
    done
    commands=("wmctrl -i -r WINDOW -b add,fullscreen")
    [ "$wm" = i3 ] && commands+=("xdotool key alt+f") # its focus is on the newest window
    for at in A B; do
        left=300
        [ "$at" = B ] && left=2220
        for command in "${commands[@]}"; do
            [ "$wm" = i3 ] && i3-msg "focus output $at" >/dev/null
            xmessage -title "made full screen on $at" -geometry +$left+200 "another program" >/dev/null 2>&1 &
            pid=$!
            pids+=($pid)
            titled() { xdotool search --onlyvisible --name "^made full screen on $at\$" | head -1; }
            until_true 20 titled || fail "xmessage did not come up on $at"
            other=$(titled)
            check_covered "$blue" "xmessage mapped on $at"
            what="another program's window made full screen on $at (${command/WINDOW/xmessage})"
            # shellcheck disable=SC2086 # the command's words
            wm_command "$what" ${command/WINDOW/$other}
            full_and_covered "$other" "$at" "$what"
            kill "$pid"
            until_true 20 gone_pid "$pid" || fail "xmessage did not end"
        done
    done
    ends_with_esc "other programs' windows full screen on both monitors"
fi

# Monitors removed and added while running, either one, the primary too: after each change
# every monitor there is then is the cover's; how long one lay bare after the xrandr command is
# logged. With the primary monitor gone, the cover left keeps the keys.
A=1920x1080+0+0 B=1920x1080+1920+0
add_A=(xrandr --setmonitor A 1920/508x1080/286+0+0 screen)
add_B=(xrandr --setmonitor B 1920/508x1080/286+1920+0 none)
one_cover() { [ "$(xdotool search --onlyvisible --name '^Form1$' | wc -l)" -eq 1 ]; }
two_covers() { [ "$(xdotool search --onlyvisible --name '^Form1$' | wc -l)" -eq 2 ]; }
# monitors_changed WHAT REGION... -- XRANDR ARG...
monitors_changed() {
    local what=$1 took
    shift
    took=$("$covered" "$blue" 1000 20000 "$@") || { shot; keep "$what"; fail "not covered after $what: $took"; }
    echo "$what: $took"
}
start 0
monitors_changed "monitor B removed" "$A" -- xrandr --delmonitor B
until_true 20 one_cover || fail "the companion of a removed monitor stayed"
monitors_changed "monitor B added" "$A" "$B" -- "${add_B[@]}"
until_true 20 two_covers || fail "a monitor added while running was not covered"
check_covered "$blue" "a monitor removed and added again"
# The primary one: its cover moves to the monitor that is primary then.
monitors_changed "the primary monitor A removed" "$B" -- xrandr --delmonitor A
# Noticed before the monitor comes back (on a bare server the cover moves and the companion goes).
until_true 20 one_cover || echo "  $wm: two covers stay with the primary monitor removed"
monitors_changed "the primary monitor A added" "$A" "$B" -- "${add_A[@]}"
until_true 20 two_covers || fail "the primary monitor removed and added: no two covers"
check_covered "$blue" "the primary monitor removed and added again"
echo "either monitor removed and added while running: both covered again"
ends_with_esc "monitors removed and added again"
start 0
monitors_changed "the primary monitor A removed (again)" "$B" -- xrandr --delmonitor A
until_true 20 focus_on_cover || fail "no cover has the focus with the primary monitor removed: $(xdotool getwindowfocus getwindowname 2>&1)"
xdotool mousemove 2880 540
ends_with_esc "the primary monitor removed"
"${add_A[@]}" >/dev/null || fail "xrandr --setmonitor A"

# Animation mode on both monitors, a pop-up over it.
start 0
menu_at 2880 540
xdotool key a Return # the first (&A) item: the animation
stars_up() { xdotool search --onlyvisible --name '^frmMain$' | grep -q .; }
until_true 20 stars_up || fail "no animation after the menu command"
"$popup" override 300 300 300 200 FF0000 >"$work/popup-stars.log" 2>&1 &
pids+=($!)
until_true 20 popup_raised "$work/popup-stars.log" 0 || fail "the pop-up over the animation did not come up"
until_true_clock 20 stars_only || { keep animation; fail "animation mode does not cover both monitors"; }
keep animation
echo "every pixel of both monitors is the animation's"
ends_with_esc "animation mode with a pop-up"
echo "PASS ($wm)"
