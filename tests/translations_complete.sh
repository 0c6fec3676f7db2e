#!/usr/bin/env bash
# Every text of the program has its English translation: lupdate over the sources, into a copy of
# the .ts, finds no new text and none left unfinished or without a source any more.
#   translations_complete.sh <lupdate> <pavonel_en.ts> <source folder>
set -uo pipefail
lupdate=$1
ts=$2
src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/pavonel_en.ts"
"$lupdate" -silent -locations none "$src" -ts "$work/pavonel_en.ts" >"$work/log" 2>&1 ||
    { echo "FAIL: lupdate: $(cat "$work/log")"; exit 1; }
problems=$(grep -E -B2 'type="(unfinished|vanished|obsolete)"' "$work/pavonel_en.ts" | grep '<source>')
if [ -n "$problems" ]; then
    echo "FAIL: texts without an English translation, or translations of texts that are gone"
    echo "(run: cmake --build build -t update_translations, then translate them):"
    echo "$problems"
    exit 1
fi
echo "PASS: $(grep -c '<translation>' "$ts") texts, every one translated"
