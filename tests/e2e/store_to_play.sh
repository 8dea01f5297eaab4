#!/usr/bin/env bash
# Whole-program run of a game's road from the store to play, driven through the accessibility
# tree (store_to_play.py). Run under dbus-run-session.
#   store_to_play.sh LAUNCHER DEVSERVER SCREENSHOT_DIR
# Exits 77 (skipped) without the stand-in server or the accessibility packages.
set -euo pipefail

launcher=$1
devserver=$2
shots=$3
source "$(dirname "$0")/launcher_session.sh"
skip_unless_available "$devserver" accessibility
start_session "$launcher" "$devserver"
use_accessibility_bus
start_launcher

wait_for 60 has_window "$ZORVEX_MAIN_TITLE" || fail "no main window"
/usr/bin/python3 "$(dirname "$0")/store_to_play.py" "$api_url" "$ca_bundle" "$work/home" "$shots" ||
  fail "the road from the store to play broke off"
