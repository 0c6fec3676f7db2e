#!/usr/bin/env bash
# Runs a test program on a virtual X server of 1920x1080 pixels with Qt's X11 platform, so that
# what goes to the X server is tested too. Exits 77 (skipped) where Xvfb is missing.
#   run_under_xvfb.sh <test program> [arguments...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
need_tools "scripts/setup installs xvfb" Xvfb
start_xvfb -screen 0 1920x1080x24
QT_QPA_PLATFORM=xcb "$@"
