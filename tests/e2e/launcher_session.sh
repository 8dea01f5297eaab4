# Sourced by the whole-program runs: a display, the stand-in server, a registered user with its
# sign-in stored in launcher.db, and the launcher started on them. Everything started here is
# stopped by its own pid when the script exits.
#   source launcher_session.sh; start_session LAUNCHER DEVSERVER [SERVER OPTIONS...]; start_launcher
# Afterwards: $ZORVEX_MAIN_TITLE, $work (scratch), $db (launcher.db), $api_url, $ca_bundle,
# $token, $launcher_pid, $server_pid, $work/launcher.log, $work/server.log, and the helpers below.
# A run of a launcher that is already in place sets $devserver, $program_dir (the folder of the
# launcher's files) and $launcher_command, and calls start_display, start_server and
# store_sign_in itself.

# The main window's title carries the version that the build passes in (project(VERSION)).
export ZORVEX_MAIN_TITLE="ZORVEX LAUNCHER v${ZORVEX_VERSION:?set by CTest from the project version}"

work=$(mktemp -d)
program_dir="$work/bin"
launcher_command="$program_dir/zorvex-launcher"
pids=()  # Xvfb
launcher_pid=""
server_pid=""
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  [ -n "$launcher_pid" ] && stop "$launcher_pid"
  [ -n "$server_pid" ] && stop "$server_pid"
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

# Exits 77 (skipped) without the stand-in server DEVSERVER or, with "accessibility", without
# the accessibility tree (python3-pyatspi and a D-Bus session from dbus-run-session).
skip_unless_available() {
  [ -n "$1" ] && [ -x "$1" ] || { echo "zorvex-devserver not built"; exit 77; }
  [ "${2:-}" = accessibility ] || return 0
  /usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "python3-pyatspi missing"; exit 77; }
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "no D-Bus session (run under dbus-run-session)"; exit 77; }
}

# Launchers started after this show their widgets on the accessibility bus, which is up first.
# The bus keeps its socket in the runtime folder, else in ~/.cache: a folder of the run's own, so
# that runs side by side do not take over each other's bus.
use_accessibility_bus() {
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
  dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR
  /usr/bin/python3 -c "import pyatspi; pyatspi.Registry.getDesktop(0)"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

window_id() { xwininfo -root -tree | grep -F "\"$1\"" | awk '{print $1}' | head -n1; }
has_window() { [ -n "$(window_id "$1")" ]; }
# The window is mapped on the screen (a hidden one is listed by its title too).
window_shown() {
  local id
  id=$(window_id "$1")
  [ -n "$id" ] && xwininfo -id "$id" | grep -q "IsViewable"
}
logged() { grep -qF "$1" "$work/launcher.log"; }

# start_server [OPTIONS...]: the stand-in server on the session's data folder, its console
# appended to $work/server.log. The first start picks a free port and writes the deployment file
# beside the launcher; a restart (after stop_server) takes the same port, so a running launcher
# finds it again.
start_server() {
  local deployment="$program_dir/zorvex-deployment.json"
  # The first start waits for the server's own deployment file, not one already in place.
  [ -n "${server_port:-}" ] || rm -f "$deployment"
  "$devserver" --data "$work/server" --port "${server_port:-0}" --deployment-file "$deployment" \
    "$@" >>"$work/server.log" 2>&1 &
  server_pid=$!
  if [ -z "${server_port:-}" ]; then
    wait_for 60 test -s "$deployment" || fail "the stand-in server wrote no deployment file"
    read_key() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$deployment" "$1"; }
    api_url=$(read_key api_url)
    ca_bundle=$(read_key ca_bundle)
    case "$ca_bundle" in /*) ;; *) ca_bundle="$program_dir/$ca_bundle" ;; esac
    server_port=${api_url##*:}
  fi
  wait_for 30 curl -sf --cacert "$ca_bundle" "$api_url/health" -o /dev/null || fail "server not answering"
}

stop_server() {
  stop "$server_pid"
  server_pid=""
}

# Xvfb picks a free display and writes its number. The screen is tall enough for the whole
# sidebar (logo, weather and radio cards, user card, navigation), as the window takes it when
# the screen has the room.
start_display() {
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
}

# store_sign_in [NAME [HOME]]: a registered user (kosmonauta in $work/home unless named) and its
# sign-in stored in HOME's launcher.db, $db (a clear-text token is protected at the next save).
store_sign_in() {
  local name=${1:-kosmonauta} home=${2:-$work/home}
  local answer user_id saved_at expires_at record
  answer=$(curl -sf --cacert "$ca_bundle" -H 'Content-Type: application/json' \
    -d "{\"username\": \"$name\", \"password\": \"gwiazdy123\"}" "$api_url/api/auth/register") ||
    fail "registration refused"
  token=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["token"])' "$answer")
  user_id=$(python3 -c 'import json,sys; print(json.dumps(json.loads(sys.argv[1])["userId"]))' "$answer")
  saved_at=$(date +%Y-%m-%dT%H:%M:%S)
  expires_at=$(date -d '+5 hours' +%Y-%m-%dT%H:%M:%S)
  record=$(printf '{"username": "%s", "token": "%s", "userId": %s, "saved_at": "%s", "expires_at": "%s"}' \
    "$name" "$token" "$user_id" "$saved_at" "$expires_at")
  db="$home/ZorvexLauncher/launcher.db"
  mkdir -p "$(dirname "$db")"
  # A saved city and no greeting: the location question and the greeting are modal over the
  # main window, which these sessions drive.
  sqlite3 "$db" "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT);
                 INSERT INTO settings VALUES ('auth_token', '$record');
                 INSERT INTO settings VALUES ('weather_city', 'Tarnów');
                 INSERT INTO settings VALUES ('show_greeting', '0');"
}

# start_session LAUNCHER DEVSERVER [SERVER OPTIONS...]
start_session() {
  local launcher=$1
  devserver=$2
  shift 2
  start_display
  # A copy of the launcher and its icon in their own folder, where the server writes the
  # deployment file.
  mkdir -p "$program_dir"
  cp "$launcher" "$(dirname "$launcher")/icon.png" "$program_dir/"
  start_server "$@"
  store_sign_in
}

# Starts the launcher on the session; its console goes to $work/launcher.log.
start_launcher() {
  # Under AddressSanitizer, the X11 platform's D-Bus library keeps a buffer to the end; that is
  # not the launcher's leak.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
  HOME="$work/home" QT_QPA_PLATFORM=xcb "$launcher_command" >"$work/launcher.log" 2>&1 &
  launcher_pid=$!
}
