#!/usr/bin/env bash
# The command line and a start without a usable display, as a user meets them in a terminal:
# each row runs the real program with its arguments and environment and checks the status and
# what it printed. None of these may open a window or need a display.
#   cmdline_e2e.sh <pavonel binary>
set -uo pipefail
binary=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# An X display number that nothing serves.
dead=
for n in $(seq 400 499); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { dead=$n; break; }
done

# name | environment (blank-separated NAME=value) | arguments | status | stdout pattern | stderr pattern
# Patterns are extended regular expressions over the whole output ("" = must be empty).
rows=(
    "help, Japanese|LANG=ja_JP.UTF-8|--help|0|^使い方: pavonel \[1\]|"
    "-h, C locale: Japanese|LANG=C|-h|0|^使い方: pavonel \[1\]|"
    "help, English|LANG=en_US.UTF-8|--help|0|^Usage: pavonel \[1\].*-v, --version|"
    "help, German: English|LANG=de_DE.UTF-8|-h|0|^Usage: pavonel|"
    "LANGUAGE before LANG|LANG=ja_JP.UTF-8 LANGUAGE=en_GB|-h|0|^Usage: pavonel|"
    "version|LANG=ja_JP.UTF-8|--version|0|^Pavonel 1\.1$|"
    "-v, English|LANG=en_US.UTF-8|-v|0|^Pavonel 1\.1$|"
    "the first option decides|LANG=C|-v --help|0|^Pavonel 1\.1$|"
    "unknown option, Japanese|LANG=ja_JP.UTF-8|-x|2||^pavonel: 「-x」というオプションはありません。.使い方: pavonel"
    "unknown long option, English|LANG=en_US.UTF-8|--full-screen|2||^pavonel: there is no option \"--full-screen\"\..Usage: pavonel"
    "option after the dots' number|LANG=C|1 -z|2||^pavonel: 「-z」"
    "no display, Japanese|LANG=ja_JP.UTF-8||1||^pavonel: 使える画面に接続できないため起動できません（DISPLAY: 未設定、WAYLAND_DISPLAY: 未設定）。$"
    "no display, English|LANG=en_US.UTF-8||1||^pavonel: cannot start because no usable display can be reached \(DISPLAY: not set, WAYLAND_DISPLAY: not set\)\.$"
    "the dots' number without a display|LANG=C|1|1||^pavonel: 使える画面に接続できないため起動できません"
    "DISPLAY names a dead server|LANG=en_US.UTF-8 DISPLAY=:$dead||1||^pavonel: cannot start because no usable display can be reached \(DISPLAY: \":$dead\", WAYLAND_DISPLAY: not set\)\.$"
    "only WAYLAND_DISPLAY|LANG=en_US.UTF-8 WAYLAND_DISPLAY=pavonel-none-$$ XDG_RUNTIME_DIR=$work||1||^pavonel: cannot start because no usable display can be reached \(DISPLAY: not set, WAYLAND_DISPLAY: \"pavonel-none-$$\"\)\.$"
    "only WAYLAND_DISPLAY, Wayland session|LANG=ja_JP.UTF-8 WAYLAND_DISPLAY=pavonel-none-$$ XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR=$work||1||^pavonel: 使える画面に接続できないため起動できません（DISPLAY: 未設定、WAYLAND_DISPLAY: \"pavonel-none-$$\"）。$"
    "Wayland plugin asked for, no compositor|LANG=en_US.UTF-8 QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=pavonel-none-$$ XDG_RUNTIME_DIR=$work||1||^pavonel: cannot start because no usable display can be reached"
    "a platform plugin that does not exist|LANG=en_US.UTF-8 QT_QPA_PLATFORM=nosuch||1||^pavonel: cannot start because no usable display can be reached"
)

for row in "${rows[@]}"; do
    IFS='|' read -r name environment arguments status out err <<<"$row"
    # A clean environment: nothing of the caller's display, platform or language leaks in.
    # shellcheck disable=SC2086
    env -i PATH="$PATH" HOME="$work" $environment "$binary" $arguments >"$work/out" 2>"$work/err" </dev/null
    got=$?
    problems=()
    [ "$got" = "$status" ] || problems+=("status $got, not $status")
    check() { # <file> <pattern>
        if [ -z "$2" ]; then
            [ ! -s "$1" ] || problems+=("$(basename "$1") not empty: $(head -c 300 "$1")")
        else
            tr '\n' '\a' <"$1" | sed 's/\a$//' | tr '\a' '.' | grep -Eq -- "$2" ||
                problems+=("$(basename "$1") does not match /$2/: $(head -c 300 "$1")")
        fi
    }
    check "$work/out" "$out"
    check "$work/err" "$err"
    if [ "$status" = 1 ]; then
        lines=$(wc -l <"$work/err")
        [ "$lines" = 1 ] || problems+=("$lines lines on stderr, not one sentence")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        echo "ok   $name"
    else
        echo "FAIL $name: ${problems[*]}"
        failures=$((failures + 1))
    fi
done
[ -n "$dead" ] || { echo "FAIL: no free display number in 400..499"; failures=$((failures + 1)); }
echo "${#rows[@]} rows, $failures failed"
[ "$failures" -eq 0 ] && echo PASS
[ "$failures" -eq 0 ]
