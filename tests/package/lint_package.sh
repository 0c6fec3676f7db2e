#!/usr/bin/env bash
# The Debian package as Debian's own checker sees it: made with cpack into a throwaway folder and
# given to lintian, which must report no error and no warning. Exits 77 (skipped) where lintian
# or dpkg-shlibdeps is missing.
#   lint_package.sh <build folder>
set -uo pipefail
build=$1
for tool in lintian dpkg-shlibdeps cpack; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup installs it)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { echo "FAIL: cpack: $(tail -20 "$work/cpack.log")"; exit 1; }
deb=$(ls "$work"/pavonel_*.deb) || { echo "FAIL: cpack made no package"; exit 1; }
# Root is warned about by lintian itself, which is no finding of the package's.
lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian.log"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || { echo "FAIL: lintian found errors or warnings"; exit 1; }
echo "lintian: no error, no warning in $(basename "$deb")"
echo "PASS"
