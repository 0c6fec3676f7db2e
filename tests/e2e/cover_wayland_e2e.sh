#!/usr/bin/env bash
# The real program on a headless Wayland compositor (sway), natively through Qt's Wayland
# plugin, driven as a person would: every pixel of every output is the cover's in picture and in
# animation mode; a right click opens the menu above it; the transparency command writes
# "Transparent=1" at once and lets the desktop show through while the cover still takes the
# clicks; the picture dialog and the about box show above the cover and give the keys back; a
# letter leaves it running; Esc ends it. Exits 77 (skipped) where sway or its tools are missing.
# With "xwayland" for the number of outputs, the program runs through Qt's X11 plugin under
# sway's XWayland instead, as the compositor's own user (XWayland admits no other), and the
# cases that need the native side (the desktop through the translucent cover, the dialogs) are
# left out.
#   cover_wayland_e2e.sh <pavonel binary> <vpointer helper> <number of outputs | xwayland>
set -uo pipefail
binary=$1
vpointer=$2
outputs=${3:-1}
xwayland=
[ "$outputs" = xwayland ] && xwayland=1 && outputs=1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/sway_session.sh"
sway_need_tools

xmessage_pid=
cleanup() {
    signal_children TERM $app_pid $xmessage_pid
    keep_shots
    sway_stop
    rm -rf "$work"
}

sizes=(1280x800)
[ "$outputs" -ge 2 ] && sizes+=(1024x768)
# XWayland also brings a window of another program in the native case.
export SWAY_XWAYLAND=enable
sway_start "$work" "$vpointer" "${sizes[@]}" || fail "no compositor"
desktop=3c8c3c
output_names=()
for ((i = 1; i <= ${#sizes[@]}; i++)); do output_names+=("HEADLESS-$i"); done
echo "sway with ${#sizes[@]} output(s): ${sizes[*]}"

# One colour, so every pixel of a covered output can be checked.
picture_program "$binary"

shot() { # shot OUTPUT -> file name; called in subshells, so named by the clock
    local f="$work/shot$(date +%s%N)-$1.png"
    sway_shot "$f" "$1" && echo "$f"
}
near() { # near HEX HEX: within 2 in each channel
    local i a b
    for i in 0 2 4; do
        a=$((16#${1:i:2})) b=$((16#${2:i:2}))
        [ $((a - b)) -le 2 ] && [ $((b - a)) -le 2 ] || return 1
    done
}
# Within 2 of the desktop's colour everywhere: the desktop shows through.
shows_through() {
    local count hex
    while read -r count hex; do near "$hex" "$desktop" || return 1; done < <(colours "$1")
}
# Black with grey dots: no pixel of any other colour, mostly black.
star_field() {
    local count hex total=0 black=0
    while read -r count hex; do
        grey "$hex" || return 1
        total=$((total + count))
        [ "$hex" = 000000 ] && black=$count
    done < <(colours "$1")
    [ "$total" -gt 0 ] && [ $((black * 10)) -ge $((total * 9)) ]
}
every_output() { # every_output CHECK ARGS...: CHECK OUTPUT ARGS... holds on all outputs
    local check=$1 o; shift
    for o in "${output_names[@]}"; do "$check" "$o" "$@" || { echo "$o" >"$work/failed"; return 1; }; done
}
# XWayland starts on the first client; sway knows its display and gives it to what it runs.
touch "$sway_dir/display" && chmod 666 "$sway_dir/display"
swaymsg -q exec "echo \$DISPLAY >$sway_dir/display"
has_display() { [ -s "$sway_dir/display" ]; }
until_true_clock 20 has_display
x_display=$(cat "$sway_dir/display")
# XWayland admits only the compositor's own user.
as_sway=()
[ "$(id -u)" -eq 0 ] && as_sway=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
ends_with_esc() { # a letter leaves it running, Esc ends it: the end of every run
    sway_keys a
    sleep 0.3 # a key that would end it would have done so by now
    running || fail "a letter key ended the program"
    echo "a letter key leaves it running"
    sway_keys Escape
    gone() { ! running; }
    until_true_clock 20 gone || fail "Esc did not end the program (the keys did not come back to the cover)"
    wait "$app_pid"
    local status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
    echo "Esc ends it"
    echo "PASS"
    exit 0
}

if [ -n "$xwayland" ]; then
    [ -n "$x_display" ] || { echo "SKIP: sway's XWayland did not start headless"; exit 77; }
    [ "$(id -u)" -eq 0 ] && ini="$work/app/nobody/Pavonel.ini" && mkdir -p "$work/app/nobody" &&
        printf '[Pavonel]\r\nImage=%s\r\n' "$work/picture.bmp" >"$ini" &&
        chown -R nobody:nogroup "$work/app" && chmod 755 "$work"
    (cd "$work/app" && exec env -i PATH="$PATH" HOME="$work/app" DISPLAY="$x_display" \
        QT_QPA_PLATFORM=xcb "${as_sway[@]}" ./pavonel) >"$work/pavonel.log" 2>&1 &
    app_pid=$!
    echo "the program runs through XWayland on $x_display"
else
    (cd "$work/app" && exec env QT_QPA_PLATFORM=wayland ./pavonel) >"$work/pavonel.log" 2>&1 &
    app_pid=$!
fi
until_true_clock 20 every_output only_colour "$picture" ||
    fail "picture mode: $(cat "$work/failed" 2>/dev/null) is not all the picture's: $(colours "$(cat "$work/failed")" | head -3 | tr '\n' ' ')"
echo "picture mode: every pixel of every output is the picture"

if [ -z "$xwayland" ] && [ -n "$x_display" ] && command -v xmessage >/dev/null; then
    env -i PATH="$PATH" DISPLAY="$x_display" "${as_sway[@]}" xmessage -center "a window above?" \
        >"$work/xmessage.log" 2>&1 &
    xmessage_pid=$!
    xmessage_up() { swaymsg -t get_tree | grep -q '"class": "Xmessage"'; }
    until_true_clock 20 xmessage_up || fail "the other program's window did not appear: $(cat "$work/xmessage.log")"
    until_true_clock 20 every_output only_colour "$picture" || fail "a window mapped after the cover shows above it"
    echo "a window of another program mapped after the cover stays beneath it"
fi

if [ "${#output_names[@]}" -ge 2 ]; then
    sway_click $((1280 + 512)) 384 right
    until_true_clock 20 not_pixel HEADLESS-2 572 404 "$picture" || fail "a right click on the second output opened no menu there"
    sway_keys Escape # closes the menu, not the program
    until_true_clock 20 every_output only_colour "$picture" || fail "the menu on the second output stayed"
    running || fail "Esc in the menu ended the program"
    echo "a right click on the second output opens the menu there"
    # An output added while running is covered too (headless sway 1.7 cannot take one away).
    swaymsg -q create_output && swaymsg -q output HEADLESS-3 mode 800x600 position 2304 0 ||
        fail "no third output"
    output_names+=(HEADLESS-3)
    sway_layout_width=3104
    until_true_clock 20 only_colour HEADLESS-3 "$picture" ||
        fail "the output added while running is not covered: $(colours HEADLESS-3 | head -3 | tr '\n' ' ')"
    echo "an output added while running is covered within seconds"
fi
sway_click 640 400 right
until_true_clock 20 not_pixel HEADLESS-1 700 420 "$picture" || fail "a right click opened no menu"
echo "a right click opens the menu above the cover"
sway_keys t # "背景を透明にする(&T)"
transparent() { grep -q $'^Transparent=1\r$' "$ini"; }
until_true_clock 20 transparent || fail "Transparent=1 was not written: $(cat "$ini")"
if [ -n "$xwayland" ]; then
    echo "the transparency command wrote Transparent=1"
    ends_with_esc
fi
if [ -n "$xmessage_pid" ]; then
    # Clicks all over the window beneath, its button included (which would end it): the
    # translucent cover takes them.
    read -r x y w h < <(swaymsg -t get_tree | awk '/"rect"/ {r=1} r && /"x":/ {x=$2} r && /"y":/ {y=$2}
            r && /"width":/ {w=$2} r && /"height":/ {h=$2; r=0}
            /"class": "Xmessage"/ {print x, y, w, h; exit}' | tr -d ',')
    [ -n "${h:-}" ] || fail "the window beneath has no place in the tree"
    for ((fx = 1; fx < 20; fx += 2)); do
        for ((fy = 1; fy < 12; fy += 2)); do
            sway_click $((x + w * fx / 20)) $((y + h * fy / 12)) left
        done
    done
    # A menu opened by a right click after them, away from the window beneath, shows that the
    # compositor has handed them out.
    sway_click 100 100 right
    until_true_clock 20 not_pixel HEADLESS-1 160 120 "$(pixel HEADLESS-1 5 5)" ||
        fail "a right click on the translucent cover after the clicks opened no menu"
    kill -0 "$xmessage_pid" 2>/dev/null || fail "a click on the translucent cover reached the window beneath"
    sway_keys Escape # closes the menu only
    kill "$xmessage_pid"
    wait "$xmessage_pid" 2>/dev/null
    xmessage_pid=
    echo "clicks on the translucent cover do not reach the window beneath"
fi
until_true_clock 20 every_output shows_through ||
    fail "the desktop does not show through on $(cat "$work/failed"): $(colours "$(cat "$work/failed")" | head -3 | tr '\n' ' ')"
echo "the transparency command wrote Transparent=1; the desktop shows through"
sway_click 640 400 right
until_true_clock 20 not_pixel HEADLESS-1 700 420 "$(pixel HEADLESS-1 5 5)" ||
    fail "a right click on the translucent cover opened no menu"
sway_keys t
opaque() { grep -q $'^Transparent=0\r$' "$ini"; }
until_true_clock 20 opaque || fail "Transparent=0 was not written: $(cat "$ini")"
until_true_clock 20 every_output only_colour "$picture" || fail "the cover did not come back opaque"
echo "the translucent cover still takes the clicks; the command turns it opaque again"

sway_click 640 400 right
until_true_clock 20 not_pixel HEADLESS-1 700 420 "$picture" || fail "no menu for the picture dialog"
sway_keys g # "背景画像を選択する(&G)..."
until_true_clock 20 not_pixel HEADLESS-1 640 400 "$picture" || fail "the picture dialog did not show above the cover"
sway_keys Escape
until_true_clock 20 is_pixel HEADLESS-1 640 400 "$picture" || fail "the cancelled dialog stayed"
running || fail "Esc in the dialog ended the program"
echo "the picture dialog shows above the cover; cancelled, it changes nothing"

# Each showing of a window gets a new surface, which must not be drawn before it has its place
# above the cover (the compositor ends a program that does): the about box, again and again.
# The menu opens in a corner, away from the middle where the box shows.
menu_gone() { is_pixel HEADLESS-1 160 120 "$picture"; }
for round in 1 2 3; do
    sway_click 100 100 right
    until_true_clock 20 not_pixel HEADLESS-1 160 120 "$picture" || fail "no menu for the about box (round $round)"
    sway_choose Up # the last command, "バージョン情報(&A)..."
    until_true_clock 20 menu_gone || fail "the menu stayed (round $round)"
    until_true_clock 20 not_pixel HEADLESS-1 640 400 "$picture" || fail "the about box did not show (round $round)"
    running || fail "showing the about box ended the program (round $round)"
    sway_keys Return
    closed() { ! running || is_pixel HEADLESS-1 640 400 "$picture"; }
    until_true_clock 20 closed
    running || fail "the about box ended the program (round $round): $(grep -v '^\[' "$work/pavonel.log" | tail -2)"
    is_pixel HEADLESS-1 640 400 "$picture" || fail "the about box stayed after OK (round $round)"
done
echo "the about box shows above the cover three times over"

sway_click 640 400 right
until_true_clock 20 not_pixel HEADLESS-1 700 420 "$picture" || fail "no menu for the animation"
sway_choose a # the first of the two (&A) commands: the animation
until_true_clock 20 every_output star_field ||
    fail "animation mode: $(cat "$work/failed" 2>/dev/null) is not all the star field's: $(colours "$(cat "$work/failed")" | head -3 | tr '\n' ' ')"
echo "animation mode: every pixel of every output is the star field's"

# At a place no dot can reach before the click lands: a click on a dot opens nothing.
star_click HEADLESS-1 0 sway_click || fail "a right click on the star field opened no menu (at $star_click_at)"
sway_keys a # "バージョン情報(&A)..."
until_true_clock 20 not_pixel HEADLESS-1 640 400 000000 || fail "the about box did not show above the cover"
sway_keys Return # its OK button
# The about box is the face colour; the dots are white and grey.
no_about() { [ "$(colours HEADLESS-1 | awk '$2 == "efefef" { print $1 }')" -lt 1000 ] 2>/dev/null || ! colours HEADLESS-1 | grep -q ' efefef$'; }
until_true_clock 20 no_about || fail "the about box stayed after OK"
echo "the about box shows above the cover and closes with OK"

ends_with_esc
