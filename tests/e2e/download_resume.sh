#!/usr/bin/env bash
# Whole-program run of a download that outlives its launcher and its server, driven through the
# accessibility tree (download_resume.py). Run under dbus-run-session.
#   download_resume.sh LAUNCHER DEVSERVER SCREENSHOT_DIR
# The server sends archives slowly, so each step meets the archive still arriving: "Anuluj"
# leaves no files behind; a launcher killed with SIGKILL leaves the archive's first part, which
# the next start resumes; the server stopped and started again within the retries is resumed
# from once more, and the game installs with a verified checksum.
# Exits 77 (skipped) without the stand-in server or the accessibility packages.
set -euo pipefail

launcher=$1
devserver=$2
shots=$3
here=$(dirname "$0")
source "$here/launcher_session.sh"
skip_unless_available "$devserver" accessibility
# The demo archives hold some 350 to 650 KiB; at this rate the steps below, which wait for these
# amounts in the archive, leave the largest free one some 200 KiB (5 s) short of its end.
RATE_KIB=40
CANCEL_AT=$((64 * 1024))
KILL_AT=$((192 * 1024))
RESUMED_BY=$((64 * 1024))
start_session "$launcher" "$devserver" --rate-limit "$RATE_KIB"
use_accessibility_bus

step() { /usr/bin/python3 "$here/download_resume.py" "$@" || fail "the step '$1' broke off"; }
size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
holds_at_least() { [ "$(size_of "$1")" -ge "$2" ]; }
gone() { [ ! -e "$1" ]; }
server_lines() { wc -l <"$work/server.log"; }
# asked_for_rest FIRST LAST: among the server's console lines FIRST to LAST ($: the end), the
# archive was sent from a position on (206).
asked_for_rest() { sed -n "$1,$2p" "$work/server.log" | grep -qF "GET /files/games/$game_id.zip 206"; }
start_main_window() {
  start_launcher
  wait_for 60 has_window "$ZORVEX_MAIN_TITLE" || fail "no main window"
}

picked=$(/usr/bin/python3 "$here/download_resume.py" pick "$api_url" "$ca_bundle" "$work/server") ||
  fail "no game to download: $picked"
read -r game_id archive_bytes md5 name <<<"$picked"
served="$work/server/content/games/$game_id.zip"
archive="$work/home/ZorvexLauncher/Downloads/$game_id.zip"
folder="$work/home/ZorvexLauncher/Games/$game_id"
curl -sf --cacert "$ca_bundle" -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
  -d "{\"gameId\": \"$game_id\"}" "$api_url/api/users/kosmonauta/library" -o /dev/null ||
  fail "the game could not be added to the library"
echo "game: $name ($game_id, $archive_bytes B at $RATE_KIB KiB/s)"

# Anuluj removes what the download had written.
start_main_window
step install "$name"
wait_for 20 holds_at_least "$archive" "$CANCEL_AT" || fail "the archive does not grow"
step cancel "$name"
wait_for 10 gone "$archive" || fail "the cancelled download left its archive"
wait_for 10 gone "$folder" || fail "the cancelled download left its install folder"
logged "🛑 Anulowano pobieranie: $game_id" || fail "no console line for the cancel"
echo "cancelled: no archive, no install folder"

# Killed in the middle of the next download, the launcher leaves the first part of the archive.
step install "$name"
wait_for 30 holds_at_least "$archive" "$KILL_AT" || fail "the archive does not grow"
kill -KILL "$launcher_pid"
wait "$launcher_pid" 2>/dev/null || true
launcher_pid=""
! logged "📄 Wznawiam" || fail "the download after the cancel resumed from a file the cancel had to remove"
partial=$(size_of "$archive")
[ "$partial" -lt "$archive_bytes" ] || fail "the archive was whole before the launcher was killed"
cmp -s -n "$partial" "$archive" "$served" || fail "the partial archive is not the start of the served one"
mv "$work/launcher.log" "$work/launcher-killed.log"
echo "killed with $partial of $archive_bytes B in the archive"

# The next start resumes from that part.
resumed_from=$(($(server_lines) + 1))
start_main_window
step install "$name"
wait_for 20 logged "📄 Wznawiam pobieranie z" || fail "the download did not resume"
shown=$(grep -oP '📄 Wznawiam pobieranie z \K[0-9.]+(?= MB)' "$work/launcher.log" | head -n1)
python3 -c 'import sys; sys.exit(abs(float(sys.argv[1]) - int(sys.argv[2]) / 1048576) > 0.051)' \
  "$shown" "$partial" || fail "resumed from $shown MB, not from the $partial B left in the archive"
wait_for 20 holds_at_least "$archive" $((partial + RESUMED_BY)) ||
  fail "the resumed download does not grow"

# The server, stopped in the middle of the transfer and started again at once (now at full speed),
# is within the retries' waits: the transfer resumes from what had arrived.
stop_server
restarted_at=$(($(server_lines) + 1))
start_server
step finish "$name" "$shots"

asked_for_rest "$resumed_from" $((restarted_at - 1)) ||
  fail "the launcher's next start did not ask for the rest of the archive"
logged "⚠️ Błąd 1/5" || fail "the launcher did not notice the server stopping"
asked_for_rest "$restarted_at" '$' ||
  fail "after the server's restart the launcher did not ask for the rest of the archive"
! logged "Serwer nie wspiera resume" || fail "the launcher restarted the download from 0"
logged "✅ Checksum prawidłowy: ${md5:0:8}..." || fail "no verified checksum"
gone "$archive" || fail "the archive was kept after the installation"
[ -x "$folder/game.exe" ] || fail "no executable game.exe in $folder"
echo "OK: cancel, a resume after SIGKILL and one after the server's restart; $name installed"
