# Sourced by the whole-program runs: a display, the stand-in server, a registered user with its
# sign-in stored in launcher.db, and the launcher started on them. Everything started here is
# stopped by its own pid when the script exits.
#   source launcher_session.sh; start_session LAUNCHER DEVSERVER; start_launcher
# Afterwards: $work (scratch), $db (launcher.db), $api_url, $ca_bundle, $token, $launcher_pid,
# $work/launcher.log, and the helpers below.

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

window_id() { xwininfo -root -tree | grep -F "\"$1\"" | awk '{print $1}' | head -n1; }
has_window() { [ -n "$(window_id "$1")" ]; }
logged() { grep -qF "$1" "$work/launcher.log"; }

# start_session LAUNCHER DEVSERVER
start_session() {
  local launcher=$1 devserver=$2

  # Xvfb picks a free display and writes its number.
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"

  # A copy of the launcher and its icon in their own folder, where the server writes the
  # deployment file.
  mkdir -p "$work/bin" "$work/home"
  cp "$launcher" "$(dirname "$launcher")/icon.png" "$work/bin/"
  local deployment="$work/bin/zorvex-deployment.json"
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
  local answer user_id saved_at expires_at record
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
}

# Starts the launcher on the session; its console goes to $work/launcher.log.
start_launcher() {
  # Under AddressSanitizer, the X11 platform's D-Bus library keeps a buffer to the end; that is
  # not the launcher's leak.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
  HOME="$work/home" QT_QPA_PLATFORM=xcb "$work/bin/zorvex-launcher" >"$work/launcher.log" 2>&1 &
  launcher_pid=$!
}
