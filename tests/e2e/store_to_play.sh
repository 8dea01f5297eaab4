#!/usr/bin/env bash
# Whole-program run of a game's road from the store to play, driven through the accessibility
# tree (store_to_play.py). Run under dbus-run-session.
#   store_to_play.sh LAUNCHER DEVSERVER SCREENSHOT_DIR
# Exits 77 (skipped) without the stand-in server or the accessibility packages.
set -euo pipefail

launcher=$1
devserver=$2
shots=$3
[ -n "$devserver" ] && [ -x "$devserver" ] || { echo "zorvex-devserver not built"; exit 77; }
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "python3-pyatspi missing"; exit 77; }
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "no D-Bus session (run under dbus-run-session)"; exit 77; }

source "$(dirname "$0")/launcher_session.sh"
start_session "$launcher" "$devserver"
# The accessibility bus is up before the launcher asks for it.
/usr/bin/python3 -c "import pyatspi; pyatspi.Registry.getDesktop(0)"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_launcher

wait_for 60 has_window "ZORVEX LAUNCHER v11.3.6" || fail "no main window"
/usr/bin/python3 "$(dirname "$0")/store_to_play.py" "$api_url" "$ca_bundle" "$work/home" "$shots" ||
  fail "the road from the store to play broke off"
