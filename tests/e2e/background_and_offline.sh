#!/usr/bin/env bash
# Whole-program run of what a new user meets in the first hour, driven through the
# accessibility tree (background_and_offline.py). Run under dbus-run-session.
#   1. the window shows the whole sidebar;
#   2. "Anuluj" pressed at once in the download dialog leaves nothing installed;
#   3. a download whose dialog was closed with Escape installs in the background and its card
#      turns to "▶ Graj" by itself;
#   4. "Zainstalowane" while a screen reader reads the list: one card, and the launcher lives;
#   5. with the server stopped, the stored sign-in shows the installed game, which starts.
#   background_and_offline.sh LAUNCHER DEVSERVER SCREENSHOT_DIR
set -euo pipefail

launcher=$1
devserver=$2
shots=$3
here=$(dirname "$0")
source "$here/launcher_session.sh"
skip_unless_available "$devserver" accessibility
# Archives at 64 KiB/s: a download lasts a few seconds, long enough to cancel or to leave.
start_session "$launcher" "$devserver" --rate-limit 64
use_accessibility_bus

# Six small free games in the library, so that "Wszystkie" scrolls and "Zainstalowane" does not.
mapfile -t picked < <(curl -sf --cacert "$ca_bundle" "$api_url/games" | python3 -c '
import json, sys
games = [g for g in json.load(sys.stdin) if float(g.get("price") or 0) == 0]
games.sort(key=lambda g: g.get("size_mb") or 0)
for g in games[:6]:
    print(str(g["id"]) + "\t" + g["name"])')
[ "${#picked[@]}" -eq 6 ] || fail "the catalogue has fewer than six free games"
for line in "${picked[@]}"; do
  curl -sf --cacert "$ca_bundle" -H "Authorization: Bearer $token" \
    -H 'Content-Type: application/json' -d "{\"gameId\": \"${line%%$'\t'*}\"}" \
    "$api_url/api/users/kosmonauta/library" -o /dev/null || fail "could not add ${line#*$'\t'}"
done
cancelled_id=${picked[0]%%$'\t'*}
cancelled_name=${picked[0]#*$'\t'}
installed_id=${picked[1]%%$'\t'*}
installed_name=${picked[1]#*$'\t'}
games="$work/home/ZorvexLauncher/Games"
step() { /usr/bin/python3 "$here/background_and_offline.py" "$@"; }

close_launcher() {
  xdotool windowfocus --sync "$(window_id "$ZORVEX_MAIN_TITLE")"
  xdotool key --clearmodifiers ctrl+q
  wait_for 30 logged "✅ Launcher zamknięty" || fail "no orderly shutdown"
  wait "$launcher_pid" || fail "the launcher ended with an error"
  launcher_pid=""
}

start_launcher
wait_for 60 window_shown "$ZORVEX_MAIN_TITLE" || fail "no main window"
wait_for 60 logged "✅ Pobrano" || fail "the catalogue was not loaded"
step sidebar || fail "the window hides part of the sidebar"

step cancel-at-once "$cancelled_name" || fail "the cancel at once broke off"
sleep 3  # anything the cancel failed to stop would be writing by now
[ -e "$games/$cancelled_id" ] && fail "a download cancelled at once left $games/$cancelled_id"
logged "$cancelled_name zainstalowany" && fail "a download cancelled at once was installed"

step background "$installed_name" "$shots" || fail "the background install broke off"
[ -f "$games/$installed_id/game.exe" ] || fail "the background install left no game"
step filter "$installed_name" || fail "the filter under a screen reader broke off"
close_launcher

stop_server
start_launcher
wait_for 60 window_shown "$ZORVEX_MAIN_TITLE" || fail "no main window without the server"
# The library opened while the catalogue's disk copy is still read is shown again once the whole
# copy is in, and a press in between goes with the first cards.
wait_for 60 logged "gier z dysku" || fail "the catalogue's disk copy was not read without the server"
step play "$installed_name" "$shots" || fail "offline, the installed game could not be played"
logged "📁 Biblioteka z kopii na dysku" || fail "the library did not come from its disk copy"
echo "background install, cancel at once, filter under a screen reader and offline play passed"
