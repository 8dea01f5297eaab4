#!/usr/bin/env bash
# Whole-program run of what guards a start: a second launcher on the same HOME says so and ends
# while the first runs on; a damaged launcher.db is set aside with a message and the start goes
# on; a database that cannot be opened at all ends the start with a message naming the file.
#   start_guards.sh LAUNCHER DEVSERVER SCREENSHOT_DIR
set -euo pipefail

launcher=$1
devserver=$2
shots=$3
here=$(dirname "$0")
source "$here/launcher_session.sh"
skip_unless_available "$devserver"
mkdir -p "$shots"

home="$work/home/ZorvexLauncher"
ended() { ! kill -0 "$1" 2>/dev/null; }

# A message box with `title` shows; it is saved as `shot` and answered with Return.
answer_box() {
  local title=$1 shot=$2 id
  wait_for 60 window_shown "$title" || fail "no message box \"$title\""
  id=$(window_id "$title")
  import -window "$id" "$shots/$shot" || true
  xdotool windowfocus --sync "$id"
  xdotool key --clearmodifiers Return
}

start_session "$launcher" "$devserver"

# 1. A second launcher on the same HOME.
start_launcher
wait_for 60 window_shown "$ZORVEX_MAIN_TITLE" || fail "no main window"
HOME="$work/home" QT_QPA_PLATFORM=xcb "$launcher_command" >"$work/second.log" 2>&1 &
second=$!
answer_box "Uwaga" already_running.png
wait_for 20 ended "$second" || fail "the second launcher did not end"
wait "$second" || fail "the second launcher ended with an error"
grep -qF "⚠️ Zorvex Launcher jest już uruchomiony dla tego użytkownika" "$work/second.log" ||
  fail "the second launcher did not say why it ended"
kill -0 "$launcher_pid" || fail "the first launcher ended too"
stop "$launcher_pid"
launcher_pid=""

# 2. A damaged database: set aside, a new one made, the start goes on (to the sign-in window,
# since the stored sign-in was in the damaged file).
rm -f "$home"/launcher.db-wal "$home"/launcher.db-shm
head -c 16384 /dev/urandom >"$home/launcher.db"
start_launcher
answer_box "Uwaga" damaged_database.png
wait_for 60 window_shown "Zorvex Launcher - Logowanie" || fail "no sign-in window after the repair"
ls "$home"/launcher.damaged-*.db >/dev/null 2>&1 || fail "the damaged database was not kept"
logged "⚠️ Uszkodzona baza danych odłożona jako" || fail "no console line for the set-aside file"
stop "$launcher_pid"
launcher_pid=""

# 3. A database that cannot be opened: a folder in its place.
rm -f "$home"/launcher.db*
mkdir "$home/launcher.db"
start_launcher
answer_box "Błąd" unusable_database.png
wait_for 20 ended "$launcher_pid" || fail "the launcher did not end"
status=0
wait "$launcher_pid" || status=$?
launcher_pid=""
[ "$status" -ne 0 ] || fail "an unusable database ended the start with success"
logged "Krytyczny błąd: Nie można otworzyć bazy danych $home/launcher.db: w tym miejscu jest folder." ||
  fail "the fatal line does not name the file and the cause"
echo "start guards: one launcher per HOME, damaged and unusable databases all passed"
