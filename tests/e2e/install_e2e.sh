#!/usr/bin/env bash
# The installed program, as a user meets it: `cmake --install` with DESTDIR into a throwaway
# folder puts every file where a desktop looks for it; the program, started from there while
# that folder is read-only, keeps its settings beneath XDG_CONFIG_HOME, writes a menu choice
# there, says once that transparency needs a compositing manager, and ends on Esc.
# Exits 77 (skipped) where Xvfb or xdotool is missing.
#   install_e2e.sh <build folder> [cmake]
set -uo pipefail
build=$1
cmake=${2:-cmake}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
need_tools "scripts/setup installs xvfb, xdotool and x11-utils" Xvfb xdotool xwininfo
# The installed tree is made read-only: give it back before removing it.
cleanup() {
    stop_processes
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}

prefix=/opt/pavonel-test
stage=$work/stage
DESTDIR=$stage "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"
root=$stage$prefix
for f in bin/pavonel share/applications/pavonel.desktop share/man/man1/pavonel.1.gz \
    share/doc/pavonel/README.md share/doc/pavonel/help/pavonel.ja.html \
    share/doc/pavonel/help/pavonel.en.html share/icons/hicolor/scalable/apps/pavonel.svg; do
    [ -s "$root/$f" ] || fail "not installed: $prefix/$f"
done
for size in 16 22 24 32 48 64 128 256; do
    icon=$root/share/icons/hicolor/${size}x$size/apps/pavonel.png
    [ -s "$icon" ] || fail "no ${size}x$size icon"
    if command -v identify >/dev/null; then
        [ "$(identify -format '%wx%h' "$icon")" = "${size}x$size" ] ||
            fail "the ${size}x$size icon is $(identify -format '%wx%h' "$icon")"
    fi
done
grep -qx 'Exec=pavonel' "$root/share/applications/pavonel.desktop" || fail "the desktop entry runs something else"
grep -qx 'Icon=pavonel' "$root/share/applications/pavonel.desktop" || fail "the desktop entry names another icon"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/share/applications/pavonel.desktop" || fail "invalid desktop entry"
fi
zcat "$root/share/man/man1/pavonel.1.gz" | grep -q '^\.TH PAVONEL 1' || fail "the manual page is not one"
find "$stage" -type f | sed "s|^$stage||" | sort >"$work/installed"
echo "installs $(wc -l <"$work/installed") files under $prefix"

start_xvfb -noreset -screen 0 1280x800x24

mkdir -p "$work/home" "$work/config"
chmod -R a-w "$stage"
# Root writes into read-only folders: then the installed tree is mounted read-only, or, where
# that is not allowed, the program runs as nobody.
run=()
user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
    if unshare -m sh -c "mount --bind -o ro '$stage' '$stage'" 2>/dev/null; then
        run=(unshare -m sh -c 'mount --bind -o ro "$0" "$0" && exec "$@"' "$stage")
    elif command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
        chmod 777 "$work/home" "$work/config"
        chmod 755 "$work"
        run=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups --)
        user=nobody
    else
        echo "SKIP: as root, neither a read-only mount nor another user is available"
        exit 77
    fi
fi
# Started from its folder, as a menu would: nothing of the caller's platform or language.
(cd "$root/bin" && exec env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb LANG=ja_JP.UTF-8 "${run[@]}" ./pavonel) \
    >"$work/pavonel.log" 2>&1 &
app_pid=$!

until_true 20 window_up || fail "no cover window appeared: $(cat "$work/pavonel.log")"
ini=$work/config/pavonel/$user/Pavonel.ini
[ -f "$ini" ] || fail "no settings file at $ini: $(find "$work/config") $(cat "$work/pavonel.log")"
[ "$(od -An -c "$ini" | tr -s ' ')" = " [ P a v o n e l ] \r \n" ] ||
    fail "the new settings file holds $(od -An -c "$ini")"
chmod -R u+w "$stage"
find "$stage" -type f | sed "s|^$stage||" | sort | diff "$work/installed" - >/dev/null ||
    fail "the program wrote beneath its installed folder: $(find "$stage" -newer "$work/installed")"
echo "started from a read-only folder; settings in \$XDG_CONFIG_HOME/pavonel/$user/Pavonel.ini"

choose_transparency() {
    xdotool mousemove 640 400 click 3
    until_true 20 menu_open || fail "a right click opened no menu"
    xdotool key t # "背景を透明にする(&T)"
}

choose_transparency
written() { grep -q "^Transparent=$1"$'\r$' "$ini"; }
until_true 20 written 1 || fail "Transparent=1 was not written: $(cat "$ini")"
until_true 20 notice_up || fail "no notice that nothing shows through without a compositor"
xdotool key Return
until_true 20 notice_gone || fail "Return did not close the notice"
echo "the menu choice is written there; the missing compositor is told"

choose_transparency
until_true 20 written 0 || fail "Transparent=0 was not written: $(cat "$ini")"
choose_transparency
until_true 20 written 1 || fail "Transparent=1 was not written again: $(cat "$ini")"
# The menu a right click opens comes after the choice has been handled, notice and all.
xdotool mousemove 640 400 click 3
until_true 20 menu_open
notice_up >/dev/null && fail "the notice came again in the same run"
menu_open || fail "a right click opened no menu"
xdotool key Escape
until_true 20 menu_closed || fail "Esc did not close the menu"
echo "told once a run"

xdotool mousemove 640 400 key Escape
ended_by_esc
echo "Esc ends it"
echo "PASS"
