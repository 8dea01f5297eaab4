#!/usr/bin/env bash
# Whole-program run of a game update, driven through the accessibility tree (game_update.py).
# Run under dbus-run-session.
#   game_update.sh LAUNCHER DEVSERVER SCREENSHOT_DIR
# A freshly installed game shows no update; after the server is started again offering its
# newer build, the automatic check raises the update's pop-up, the library card offers
# "🔄 Aktualizuj", the dialog runs the server's signed script with its progress, and the game's
# installed version and recorded size are the new ones.
# Exits 77 (skipped) without the stand-in server or the accessibility packages.
set -euo pipefail

launcher=$1
devserver=$2
shots=$3
here=$(dirname "$0")
source "$here/launcher_session.sh"
skip_unless_available "$devserver" accessibility
start_session "$launcher" "$devserver"
use_accessibility_bus

step() { /usr/bin/python3 "$here/game_update.py" "$@" || fail "the step '$1' broke off"; }
start_main_window() {
  start_launcher
  wait_for 60 has_window "$ZORVEX_MAIN_TITLE" || fail "no main window"
}
sizes="$work/home/ZorvexLauncher/game_sizes.json"
# recorded FIELD: the game's record in game_sizes.json, one field of it.
recorded() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]][sys.argv[3]])' \
    "$sizes" "$game_id" "$1"
}
installed_version() { sqlite3 "$db" "SELECT version FROM installed_games WHERE game_id = '$game_id'"; }

picked=$(/usr/bin/python3 "$here/game_update.py" pick "$api_url" "$ca_bundle") ||
  fail "no game to update: $picked"
read -r game_id name <<<"$picked"
curl -sf --cacert "$ca_bundle" -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
  -d "{\"gameId\": \"$game_id\"}" "$api_url/api/users/kosmonauta/library" -o /dev/null ||
  fail "the game could not be added to the library"
echo "game: $name ($game_id)"

# A fresh install records its measured size, and is no update.
start_main_window
step install "$name"
size_before=$(recorded size_mb) || fail "the installation recorded no size in game_sizes.json"
version_before=$(installed_version)
step no_update "$name"
echo "installed $version_before ($size_before MB): no update"

# The server offers the game's newer build; the launcher's next start finds it by itself.
stop "$launcher_pid"
launcher_pid=""
mv "$work/launcher.log" "$work/launcher-first.log"
stop_server
start_server --newer-build "$game_id"
# The next start comes an hour later, when the catalogue's copy on disk is no longer fresh.
python3 -c 'import json,sys
copy = json.load(open(sys.argv[1]))
copy["timestamp"] -= 3600
json.dump(copy, open(sys.argv[1], "w"), ensure_ascii=False)' "$work/home/ZorvexLauncher/games_cache.json"
start_main_window
step update "$name" "$api_url" "$ca_bundle" "$shots"

logged "🔄 Znaleziono 1 aktualizacji" || fail "the automatic check did not report the update"
logged "  Instalacja zakończona 100%" || fail "the script's progress lines did not reach the console"
version_after=$(installed_version)
[ "$version_after" != "$version_before" ] || fail "the installed version stayed $version_before"
[ "$(recorded version)" = "$version_after" ] || fail "game_sizes.json does not record $version_after"
size_after=$(recorded size_mb)
python3 -c 'import sys; sys.exit(not float(sys.argv[2]) > float(sys.argv[1]))' "$size_before" \
  "$size_after" || fail "the recorded size stayed $size_before MB (now $size_after MB)"
[ -f "$work/home/ZorvexLauncher/Games/$game_id/data/update.pak" ] ||
  fail "the update's files are not in the install folder"
echo "OK: updated $version_before → $version_after, $size_before MB → $size_after MB"
