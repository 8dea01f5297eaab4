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

work=$(mktemp -d)
pids=()  # Xvfb and the server
launcher_pid=""
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  [ -n "$launcher_pid" ] && stop "$launcher_pid"
  for pid in "${pids[@]}"; do stop "$pid"; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -f "$work/launcher.log" ] && { echo "--- launcher console"; cat "$work/launcher.log"; }
  exit 1
}

# Polls `condition` (a command) every 0.2 s for up to `seconds`.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 5))
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.2
  done
}

# Xvfb picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

# A copy of the launcher and its icon in their own folder, where the server writes the
# deployment file.
mkdir -p "$work/bin" "$work/home"
cp "$launcher" "$(dirname "$launcher")/icon.png" "$work/bin/"
deployment="$work/bin/zorvex-deployment.json"
"$devserver" --data "$work/server" --port 0 --deployment-file "$deployment" \
  >"$work/server.log" 2>&1 &
pids+=($!)
wait_for 60 test -s "$deployment" || fail "the stand-in server wrote no deployment file"

read_key() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$deployment" "$1"; }
api_url=$(read_key api_url)
ca_bundle=$(read_key ca_bundle)
case "$ca_bundle" in /*) ;; *) ca_bundle="$work/bin/$ca_bundle" ;; esac
wait_for 30 curl -sf --cacert "$ca_bundle" "$api_url/health" -o /dev/null || fail "server not answering"

# A registered user and its sign-in stored in launcher.db (a clear-text token is protected at
# the next save).
answer=$(curl -sf --cacert "$ca_bundle" -H 'Content-Type: application/json' \
  -d '{"username": "kosmonauta", "password": "gwiazdy123"}' "$api_url/api/auth/register") ||
  fail "registration refused"
token=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["token"])' "$answer")
user_id=$(python3 -c 'import json,sys; print(json.dumps(json.loads(sys.argv[1])["userId"]))' "$answer")
saved_at=$(date +%Y-%m-%dT%H:%M:%S)
expires_at=$(date -d '+5 hours' +%Y-%m-%dT%H:%M:%S)
record=$(printf '{"username": "kosmonauta", "token": "%s", "userId": %s, "saved_at": "%s", "expires_at": "%s"}' \
  "$token" "$user_id" "$saved_at" "$expires_at")
db="$work/home/ZorvexLauncher/launcher.db"
mkdir -p "$(dirname "$db")"
sqlite3 "$db" "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT);
               INSERT INTO settings VALUES ('auth_token', '$record');"

# Under AddressSanitizer, the X11 platform's D-Bus library keeps a buffer to the end; that is
# not the launcher's leak.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
HOME="$work/home" QT_QPA_PLATFORM=xcb "$work/bin/zorvex-launcher" >"$work/launcher.log" 2>&1 &
launcher_pid=$!

window_id() { xwininfo -root -tree | grep -F "\"$1\"" | awk '{print $1}' | head -n1; }
has_window() { [ -n "$(window_id "$1")" ]; }
logged() { grep -qF "$1" "$work/launcher.log"; }

wait_for 60 has_window "ZORVEX LAUNCHER v11.3.6" || fail "no main window"
wait_for 60 logged "✅ Autoryzacja potwierdzona" || fail "the stored sign-in was not accepted"
wait_for 60 logged "✅ Pobrano" || fail "the catalogue was not loaded"
main=$(window_id "ZORVEX LAUNCHER v11.3.6")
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
