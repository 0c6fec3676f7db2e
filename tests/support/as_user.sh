#!/bin/sh
# Runs a test as an ordinary user when it is started as root, where write permissions would not
# hold and the cases that rely on them could only be skipped.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1 && id nobody >/dev/null 2>&1; then
    exec setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups -- "$@"
fi
exec "$@"
