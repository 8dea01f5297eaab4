#!/usr/bin/env bash
# Whole-program run of the sign-in: a first start opens only the sign-in window, where Ctrl+H
# opens the shortcuts help; registering there
# opens the main window with the new user; the next start restores the sign-in without the
# window, and so does a start with the server gone. Driven through the accessibility tree
# (sign_in.py). Run under dbus-run-session.
#   sign_in.sh LAUNCHER DEVSERVER SCREENSHOT_DIR
set -euo pipefail

launcher=$1
devserver=$2
shots=$3
here=$(dirname "$0")
source "$here/launcher_session.sh"
skip_unless_available "$devserver" accessibility

start_session "$launcher" "$devserver"
sqlite3 "$db" "DELETE FROM settings WHERE key = 'auth_token';"  # this run signs in by hand
use_accessibility_bus

close_launcher() {
  xdotool windowfocus --sync "$(window_id "$ZORVEX_MAIN_TITLE")"
  xdotool key --clearmodifiers ctrl+q
  wait_for 30 logged "✅ Launcher zamknięty" || fail "no orderly shutdown"
  wait "$launcher_pid" || fail "the launcher ended with an error"
  launcher_pid=""
}

# Work started early on a worker (the radio's player) holds the console lines after its own until
# it is done, so a start's lines may reach the log after its window shows: they are waited for.

# 1. No stored sign-in: the sign-in window, and registering there.
start_launcher
wait_for 60 window_shown "Zorvex Launcher - Logowanie" || fail "no sign-in window"
window_shown "$ZORVEX_MAIN_TITLE" && fail "the main window showed before a sign-in"
/usr/bin/python3 "$here/sign_in.py" help "$shots" || fail "Ctrl+H did nothing in the sign-in window"
/usr/bin/python3 "$here/sign_in.py" register pilot_testowy gwiazdy123 "$shots" ||
  fail "registering through the sign-in window broke off"
wait_for 30 logged "✅ Token zapisany pomyślnie!" || fail "the new sign-in was not stored"
close_launcher
stored=$(sqlite3 "$db" "SELECT value FROM settings WHERE key = 'auth_token';")
case "$stored" in *'"token":"enc:v1:'* | *'"token": "enc:v1:'*) ;; *) fail "the token was stored in clear" ;; esac

# 2. The next start restores the sign-in, verified by the server, without the window.
start_launcher
wait_for 60 window_shown "$ZORVEX_MAIN_TITLE" || fail "no main window at the next start"
wait_for 30 logged "✅ Token zweryfikowany pomyślnie!" || fail "the stored sign-in was not verified"
window_shown "Zorvex Launcher - Logowanie" && fail "the sign-in window opened again"
/usr/bin/python3 "$here/sign_in.py" signed-in pilot_testowy "$shots" || fail "no user card"
close_launcher

# 3. With the server gone, the stored sign-in still opens the launcher, offline.
stop_server
start_launcher
wait_for 60 window_shown "$ZORVEX_MAIN_TITLE" || fail "no main window without the server"
wait_for 30 logged "⚠️ Brak połączenia z serwerem - używam tokena offline" || fail "not signed in offline"
/usr/bin/python3 "$here/sign_in.py" signed-in pilot_testowy "$shots" || fail "no user card offline"
close_launcher
echo "sign-in: window, restore and offline all passed"
