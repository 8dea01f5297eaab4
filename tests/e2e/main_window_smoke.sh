#!/usr/bin/env bash
# Whole-program run: the launcher under Xvfb against the stand-in server, with a stored sign-in.
# Waits for the main window, takes screenshots of it and of the exit countdown, closes it with
# Ctrl+Q through the countdown and checks the console lines and last_logout.
#   main_window_smoke.sh LAUNCHER DEVSERVER SCREENSHOT_DIR
# Exits 77 (skipped) when the stand-in server has not been built.
set -euo pipefail

launcher=$1
devserver=$2
shots=$3
[ -n "$devserver" ] && [ -x "$devserver" ] || { echo "zorvex-devserver not built"; exit 77; }

source "$(dirname "$0")/launcher_session.sh"
start_session "$launcher" "$devserver"
start_launcher

wait_for 60 has_window "$ZORVEX_MAIN_TITLE" || fail "no main window"
wait_for 60 logged "✅ Autoryzacja potwierdzona" || fail "the stored sign-in was not accepted"
wait_for 60 logged "✅ Pobrano" || fail "the catalogue was not loaded"
main=$(window_id "$ZORVEX_MAIN_TITLE")
sleep 2  # the first paint of the main interface
mkdir -p "$shots"
import -window "$main" "$shots/main_window.png" || fail "no screenshot of the main window"

xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers ctrl+q
wait_for 20 has_window "⏳ Zamykanie Launchera" || fail "Ctrl+Q opened no exit countdown"
import -window "$(window_id "⏳ Zamykanie Launchera")" "$shots/exit_countdown.png" || true

status=0
wait_for 30 bash -c "! kill -0 $launcher_pid 2>/dev/null" || fail "the launcher did not end after the countdown"
wait "$launcher_pid" || status=$?
launcher_pid=""
[ "$status" -eq 0 ] || fail "the launcher ended with status $status"

for line in "🔄 Zamykanie Zorvex Launcher..." "✅ Launcher zamknięty"; do
  logged "$line" || fail "missing console line: $line"
done
last_logout=$(sqlite3 "$db" "SELECT value FROM settings WHERE key = 'last_logout'")
[ -n "$last_logout" ] || fail "last_logout not stored"
echo "OK: main window shown and closed through the countdown; last_logout $last_logout"
