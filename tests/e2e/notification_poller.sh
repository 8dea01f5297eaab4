#!/usr/bin/env bash
# Whole-program run of the notification poller with two launchers on two HOMEs against one
# stand-in server, checked through the accessibility tree (notification_poller.py). Run under
# dbus-run-session.
#   1. ola invites kosmonauta from her launcher: kosmonauta's shows the invitation's toast;
#   2. kosmonauta accepts it there and ola writes from hers: the message's toast;
#      each toast marks its notification read at once, and the badge shows what stays unread;
#   3. the server is killed: the poller's interval backs off on the console, and once the
#      server is back it returns to the setting;
#   4. the server comes back with one more game: after the catalogue's refresh both launchers
#      show the new-game toast.
# The run's second lasts 10 ms (deployment background_second_ms): the poller's 30 s interval is
# 0.3 s, its answer cache 0.6 s, the catalogue's auto-refresh 4.5 s.
#   notification_poller.sh LAUNCHER DEVSERVER SCREENSHOT_DIR
set -euo pipefail

launcher=$1
devserver=$2
shots=$3
here=$(dirname "$0")
source "$here/launcher_session.sh"
skip_unless_available "$devserver" accessibility

added_game=7  # left out of the catalogue until the server's restart
start_session "$launcher" "$devserver" --without-game "$added_game"
use_accessibility_bus
receiver_db=$db
store_sign_in ola "$work/home-ola"
sender_db=$db
python3 - "$program_dir/zorvex-deployment.json" <<'EOF'
import json, sys
settings = json.load(open(sys.argv[1]))
settings["background_second_ms"] = 10
json.dump(settings, open(sys.argv[1], "w"))
EOF

# The sender's launcher beside the session's one, stopped by its pid when the run ends.
sender_pid=""
watchers=()  # the toast watchers of step 4
trap 'for pid in "${watchers[@]}" $sender_pid; do stop "$pid"; done; cleanup' EXIT
start_launcher
HOME="$work/home-ola" QT_QPA_PLATFORM=xcb "$launcher_command" >"$work/launcher-ola.log" 2>&1 &
sender_pid=$!

step() { /usr/bin/python3 "$here/notification_poller.py" "$@"; }
sender_logged() { grep -qF "$1" "$work/launcher-ola.log"; }
unread() { sqlite3 "$1" "SELECT COUNT(*) FROM notifications WHERE is_read = 0"; }
# type, message and whether it is read, one line each
rows() { sqlite3 "$1" "SELECT type || ' ' || message || ' ' || is_read FROM notifications ORDER BY id"; }

for who in logged sender_logged; do
  wait_for 90 "$who" "📁 Tworzę nowy plik powiadomień dla" || fail "a poller did not load its document"
  wait_for 60 "$who" "💾 Zapisano powiadomienia" || fail "a poller did not save its document"
done

# 1. The invitation, from ola's friends page.
step invite "$sender_pid" kosmonauta || fail "ola could not send the invitation"
step toast "$launcher_pid" "ola chce dodać Cię do znajomych" "$shots" notification_invite.png >/dev/null ||
  fail "no invitation toast"

# 2. kosmonauta accepts it in the invitations tab, and ola writes from her friends list.
step accept "$launcher_pid" ola || fail "kosmonauta could not accept the invitation"
step write "$sender_pid" kosmonauta "Cześć, zagramy dziś?" || fail "ola could not write"
step toast "$launcher_pid" "ola: Cześć, zagramy dziś?" "$shots" notification_message.png >/dev/null ||
  fail "no message toast"
# The stand-in server's demo friends invite every new account too.
for row in "friend_invite ola chce dodać Cię do znajomych 1" "new_message Cześć, zagramy dziś? 1"; do
  rows "$receiver_db" | grep -qxF "$row" || fail "no notification \"$row\" among: $(rows "$receiver_db")"
done
step badge "$launcher_pid" "" || fail "the badge does not follow the unread notifications"

# 3. Without the server the interval backs off; with it again it comes back.
stop_server
wait_for 60 logged "⚠️ Zwiększono interval pollingu do 60s" || fail "no back-off to 60 s"
wait_for 60 logged "⚠️ Zwiększono interval pollingu do 120s" || fail "no back-off to 120 s"
logged "✅ Przywrócono interval pollingu" && fail "the interval came back without the server"
# 4. The restarted server adds a game: both launchers may show its toast as soon as the server
# is back, so they are watched from before.
new_game=" jest już dostępna w sklepie!"
step toast "$launcher_pid" "$new_game" "$shots" notification_new_game.png >"$work/toast" &
watchers=($!)
step toast "$sender_pid" "$new_game" "$shots" notification_new_game_ola.png >"$work/toast-ola" &
watchers+=($!)
start_server
wait_for 90 logged "✅ Przywrócono interval pollingu do 30s" || fail "the interval did not come back"
added_name=$(curl -sf --cacert "$ca_bundle" "$api_url/games" | python3 -c '
import json, sys
print(next(g["name"] for g in json.load(sys.stdin) if str(g["id"]) == sys.argv[1]))' "$added_game")
for i in 0 1; do
  wait "${watchers[$i]}" || fail "no new-game toast in launcher $((i + 1)): $(cat "$work/toast" "$work/toast-ola")"
done
watchers=()
for file in toast toast-ola; do
  [ "$(cat "$work/$file")" = "$added_name$new_game" ] || fail "the new-game toast said $(cat "$work/$file")"
done
[ "$(unread "$receiver_db")" = 0 ] || fail "a toast left its notification unread"
sqlite3 "$receiver_db" "SELECT message FROM notifications WHERE type = 'new_game'" | grep -qxF "Dodano $added_name" ||
  fail "no new-game notification stored"
echo "invitation, message, back-off with recovery and the new game passed on two launchers"
