#!/usr/bin/env bash
# Whole-program run of the launcher's own update, driven through the accessibility tree
# (self_update.py). Run under dbus-run-session.
#   self_update.sh LAUNCHER DEVSERVER SCREENSHOT_DIR
# The server offers a build of the launcher; the first start only records its size. Once the
# build changes, Ctrl+Q checks, offers the update, and "🚀 Aktualizuj teraz" runs the signed
# updater, which replaces this run's copy of the launcher with the build once the launcher has
# ended, and starts it again. A copy of updater.bat changed on disk fails its signature, never
# runs and is fetched afresh.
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

home="$work/home/ZorvexLauncher"
build="$work/server/content/launcher/Zorvexlauncher.exe"
copy="$program_dir/zorvex-launcher"
# The process running this run's copy of the launcher.
copy_pid() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    [ "$(readlink "$exe" 2>/dev/null)" = "$copy" ] && { basename "$(dirname "$exe")"; return 0; }
  done
  return 1
}
gone() { ! kill -0 "$1" 2>/dev/null; }

# The server's build is this launcher; the first start records its size and offers nothing.
cp "$launcher" "$build"
start_launcher
wait_for 60 has_window "$ZORVEX_MAIN_TITLE" || fail "no main window"
wait_for 60 logged "🆕 Pierwsze uruchomienie" || fail "the first start recorded no size"
wait_for 30 logged "✅ Brak aktualizacji" || fail "the first start offered an update"
[ -f "$home/updater.bat" ] && [ -f "$home/updater.bat.sig" ] ||
  fail "the start-up fetch kept no updater.bat with its signature"

# A newer build; and the kept updater.bat changed behind the launcher's back.
printf '\n# nowsza wersja\n' >>"$build"
printf 'touch %s\n' "$work/tampered-ran" >>"$home/updater.bat"
old_pid=$launcher_pid
/usr/bin/python3 "$here/self_update.py" "$shots" || fail "the update broke off"

wait_for 30 logged "✅ Aktualizator uruchomiony w osobnym oknie" || fail "the updater did not start"
logged "❌ Podpis updater.bat nieprawidłowy" || fail "the changed updater.bat was not refused"
wait_for 30 gone "$old_pid" || fail "the launcher did not end for the updater"
launcher_pid=""
wait_for 60 cmp -s "$build" "$copy" || fail "the updater did not replace the launcher"
wait_for 60 copy_pid >/dev/null || fail "the updated launcher did not start again"
new_pid=$(copy_pid)
launcher_pid=$new_pid  # stopped by the session's end like the first one
[ "$new_pid" != "$old_pid" ] || fail "the same process still runs"
wait_for 60 has_window "$ZORVEX_MAIN_TITLE" || fail "the updated launcher shows no window"
[ ! -e "$work/tampered-ran" ] || fail "the updater.bat with a bad signature ran"
python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["file_size_bytes"])' \
  "$home/SYS-BIC.json" | grep -qx "$(stat -c %s "$build")" || fail "the new size was not recorded"
echo "OK: updated through the signed updater; pid $old_pid → $new_pid"
