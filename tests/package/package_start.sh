#!/usr/bin/env bash
# The unpacked package's launcher started as the desktop entry starts it, through its command
# link, under Xvfb against the stand-in server, which writes the deployment file beside the
# unpacked executable. With a stored sign-in the main window must open and load the catalogue
# from that server, with the window class the entry names and an icon.
#   package_start.sh DIR DEVSERVER    (ZORVEX_VERSION: the project's version)
# Exits 77 (skipped) when the stand-in server has not been built.
set -euo pipefail
dir=$1
devserver=$2
here=$(dirname "$0")
source "$here/../e2e/launcher_session.sh"
source "$here/package.sh"
skip_unless_available "$devserver"
package_unpack "$dir"

start_display
start_server
store_sign_in
start_launcher

wait_for 60 window_shown "$ZORVEX_MAIN_TITLE" || fail "no main window"
wait_for 60 logged "✅ Pobrano" || fail "the catalogue was not loaded from the deployment's server"
window=$(window_id "$ZORVEX_MAIN_TITLE")
class=$(xprop -id "$window" WM_CLASS)
[[ "$class" == *", \"$(desktop_key StartupWMClass)\"" ]] ||
  fail "window class $class does not match the entry's StartupWMClass"
xprop -id "$window" _NET_WM_ICON | grep -q "Icon (" || fail "the window has no icon"
echo "OK: the unpacked launcher opened its main window; $class"
