#!/usr/bin/env bash
# The installed program as an ordinary user meets it: a new account with a real home (useradd
# -m) whose ~/.config another program has already made, XDG_CONFIG_HOME unset, the program
# started from the installed folder three times in a row. Every start covers the screen, and the
# menu choice of the first (transparency) is there again in the third.
# Exits 77 (skipped) where Xvfb, xdotool or ImageMagick is missing, or without root (the account).
#   installed_user_e2e.sh <build folder> [cmake]
set -uo pipefail
build=$1
cmake=${2:-cmake}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
need_tools "scripts/setup installs xvfb, xdotool, x11-utils" \
    Xvfb xdotool xwininfo xprop useradd setpriv
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: making a user account needs root"
    exit 77
fi

user=pvn$$
useradd -m -s /bin/sh "$user" || fail "useradd could not make the account $user"
cleanup() {
    stop_processes
    userdel -r "$user" >/dev/null 2>&1
    rm -rf "$work"
}
home=$(getent passwd "$user" | cut -d: -f6)
as_user() { setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups -- "$@"; }

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"
chmod 755 "$work"
as_user test ! -w "$prefix/bin" || fail "the user may write into the installed folder"
# What another program leaves: ~/.config with a folder of its own, as every desktop has.
as_user mkdir -p "$home/.config/other" && as_user touch "$home/.config/other/settings.conf" ||
    fail "could not make $home/.config as $user"

start_xvfb -noreset -screen 0 1280x800x24

start() {
    (cd "$prefix/bin" && exec env -i PATH=/usr/bin:/bin HOME="$home" USER="$user" \
        LOGNAME="$user" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb LANG=ja_JP.UTF-8 \
        setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups -- ./pavonel) \
        >"$work/pavonel.log" 2>&1 &
    app_pid=$!
    until_true 20 window_up || fail "start $1: no cover window appeared"
    local win geometry
    win=$(window_up | head -1)
    geometry=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF}
        /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF}
        END {print x "," y "," w "x" h}')
    [ "$geometry" = "0,0,1280x800" ] || fail "start $1: the cover does not cover the screen: $geometry"
    # No message box instead of the cover (the window titled "Pavonel").
    notice_up >/dev/null && fail "start $1: a message box came up: $(xdotool search --name . getwindowname %@ 2>/dev/null)"
    echo "start $1 covers the screen"
}

ini=$home/.config/pavonel/$user/Pavonel.ini
# The cover's opacity as the window manager reads it: 1 of 255 when translucent.
translucent() { xprop -id "$(window_up | head -1)" _NET_WM_WINDOW_OPACITY | grep -q '= 16843009$'; }

start 1
[ -f "$ini" ] || fail "no settings file at $ini: $(find "$home" 2>&1)"
[ "$(stat -c %U "$ini")" = "$user" ] || fail "the settings file is not the user's own"
[ -f "$home/.config/other/settings.conf" ] || fail "the other program's configuration is gone"
translucent && fail "the first start is translucent"
xdotool mousemove 640 400 click 3
until_true 20 menu_open || fail "a right click opened no menu"
xdotool key t # "背景を透明にする(&T)"
written() { grep -q $'^Transparent=1\r$' "$ini"; }
until_true 20 written || fail "Transparent=1 was not written: $(cat "$ini")"
# Without a compositing manager the program says once that nothing will show through.
until_true 20 notice_up || fail "no notice that nothing shows through without a compositor"
xdotool key Return
until_true 20 notice_gone || fail "Return did not close the notice"
xdotool key Escape
ended_by_esc

start 2
xdotool key Escape
ended_by_esc

start 3
until_true 20 translucent ||
    fail "the third start is not translucent: the first start's choice was lost ($(cat "$ini"))"
echo "the menu choice of the first start is there in the third"
xdotool key Escape
ended_by_esc
echo "PASS"
