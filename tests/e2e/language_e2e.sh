#!/usr/bin/env bash
# The real program in three session languages under a virtual X server (and once started through
# a platform plugin that does not exist, which must keep Qt's warning): the about box, opened
# from the menu as a person would, is titled in English for LANG=en_US.UTF-8 and in Japanese for
# ja_JP.UTF-8 and C, and its link hands the help page of that language to the desktop's opener
# (xdg-open, here a stand-in that writes down what it was asked to open); the settings file
# written meanwhile is the same in each. With
# PAVONEL_SCREENSHOTS=<folder> it leaves a screenshot of each with the menu open.
# Exits 77 (skipped) where Xvfb, xdotool or xprop is missing.
#   language_e2e.sh <pavonel binary>
set -uo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
need_tools "scripts/setup installs xvfb, xdotool and x11-utils" Xvfb xdotool xwininfo xprop

start_xvfb -noreset -screen 0 1280x800x24

# The titles of the program's visible windows, one a line, as the window system holds them.
titles() {
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        xprop -id "$w" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
    done
}
has_title() { titles | grep -qxF "$1"; }

# What Qt says while the program reaches the display is held back only in case no display is
# reached: a start that succeeds after all shows it.
copy_program "$binary" "$work/fallback"
(cd "$work/fallback" && exec env -i PATH="$PATH" HOME="$work" DISPLAY="$DISPLAY" \
    QT_QPA_PLATFORM='pavonel-nosuch;xcb' LANG=C ./pavonel) >"$work/fallback.log" 2>&1 &
app_pid=$!
until_true 20 has_title Form1 || fail "no cover after a plugin that does not exist: $(cat "$work/fallback.log")"
xdotool mousemove 640 400 key Escape
until_true 20 bash -c "! kill -0 $app_pid" || fail "Esc did not end the program"
wait "$app_pid"
app_pid=
grep -q 'pavonel-nosuch' "$work/fallback.log" || fail "Qt's warning was lost: $(cat "$work/fallback.log")"
grep -q '画面に接続できない' "$work/fallback.log" && fail "a start that succeeded said there was no display"
echo "a start that falls back to another plugin shows Qt's warning"

mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$@" >>"$work/opened"
OPENER
chmod +x "$work/bin/xdg-open"

for row in "en_US.UTF-8|About Pavonel|en" "ja_JP.UTF-8|バージョン情報|ja" "C|バージョン情報|ja"; do
    IFS='|' read -r lang title page <<<"$row"
    copy_program "$binary" "$work/$lang"
    cp -r "$(dirname "$binary")/help" "$work/$lang/help"
    rm -f "$work/opened"
    (cd "$work/$lang" && exec env -i PATH="$work/bin:$PATH" HOME="$work" DISPLAY="$DISPLAY" \
        QT_QPA_PLATFORM=xcb LANG="$lang" ./pavonel) >"$work/$lang.log" 2>&1 &
    app_pid=$!
    until_true 20 has_title Form1 || fail "$lang: no cover window: $(cat "$work/$lang.log")"
    ini=$work/$lang/$(id -un)/Pavonel.ini

    xdotool mousemove 640 400 click 3
    until_true 20 menu_open || fail "$lang: a right click opened no menu"
    [ -n "${PAVONEL_SCREENSHOTS:-}" ] && import -window root "$PAVONEL_SCREENSHOTS/menu-$lang.png"
    # Both "Animation" and "About" take A: the second press reaches the about box.
    xdotool key a a Return
    until_true 20 has_title "$title" ||
        fail "$lang: the about box is not titled $title: $(titles | tr '\n' ' ')"
    # The link stands 108 x 70 pixels into the box (1620 x 1050 twips).
    box=$(for w in $(xdotool search --onlyvisible --pid "$app_pid"); do
        xprop -id "$w" _NET_WM_NAME | grep -qF "\"$title\"" && echo "$w"; done | head -1)
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove $((X + 130)) $((Y + 76)) click 1
    until_true 20 test -s "$work/opened" || fail "$lang: the link opened nothing"
    want="file://$work/$lang/help/pavonel.$page.html"
    [ "$(cat "$work/opened")" = "$want" ] || fail "$lang: the link opened $(cat "$work/opened"), not $want"
    has_title "$title" || fail "$lang: the about box closed when its link was clicked"
    xdotool key Return # OK
    until_true 20 menu_closed
    # The text band: the same key in every language, the same line in the settings file.
    xdotool mousemove 640 400 click 3
    until_true 20 menu_open || fail "$lang: a right click opened no menu"
    xdotool key Up Up Up Return # from the bottom: about, animation, text band
    until_true 20 grep -q $'^Text=1\r$' "$ini" || fail "$lang: Text=1 was not written: $(cat "$ini")"
    [ "$(cat "$ini")" = $'[Pavonel]\r\nText=1\r' ] || fail "$lang: the settings file holds $(od -c "$ini")"
    xdotool mousemove 640 400 key Escape
    until_true 20 bash -c "! kill -0 $app_pid" || fail "$lang: Esc did not end the program"
    wait "$app_pid"
    app_pid=
    echo "$lang: the about box is titled $title, its link opens the $page page; the settings file is the same"
done
echo "PASS"
