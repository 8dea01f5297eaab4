#!/usr/bin/env bash
# Whole-program run without a display: the launcher prints its one line and ends with status 1,
# before it touches any data folder.
#   no_display.sh LAUNCHER
set -uo pipefail

launcher=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

output=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb HOME="$home" "$launcher" 2>&1 </dev/null)
status=$?
expected="❌ Nie można otworzyć ekranu: launcher potrzebuje pulpitu graficznego (X11 lub Wayland)"
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status, expected 1"; echo "$output"; exit 1; }
[ "$output" = "$expected" ] || { echo "FAIL: unexpected output:"; echo "$output"; exit 1; }
[ -z "$(ls -A "$home")" ] || { echo "FAIL: data written without a display"; ls -R "$home"; exit 1; }
echo "PASS"
