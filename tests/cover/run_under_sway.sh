#!/usr/bin/env bash
# Runs a test program on a headless sway of one 1920x1080 output with Qt's Wayland platform, so
# that what goes to the compositor is tested too; the program takes its screenshots with grim.
# Exits 77 (skipped) where sway or its tools are missing.
#   run_under_sway.sh <vpointer helper> <test program> [arguments...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/sway_session.sh"
if missing=$(sway_missing); then
    echo "SKIP: $missing is not installed (scripts/setup installs it)"
    exit 77
fi
vpointer=$1
shift
work=$(mktemp -d)
cleanup() {
    sway_stop
    rm -rf "$work"
}
trap cleanup EXIT
sway_start "$work" "$vpointer" 1920x1080 || exit 1
QT_QPA_PLATFORM=wayland "$@"
