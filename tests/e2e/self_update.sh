#!/usr/bin/env bash
# Whole-program run of the launcher's own update, driven through the accessibility tree
# (self_update.py). Run under dbus-run-session.
#   self_update.sh LAUNCHER DEVSERVER SCREENSHOT_DIR
# The server offers a build of the launcher; the first start only records its size. Once the
# build changes, Ctrl+Q checks, offers the update, and "🚀 Aktualizuj teraz" runs the signed
# updater, which replaces this run's copy of the launcher with the build once the launcher has
# ended, and starts it again. A copy of updater.bat changed on disk fails its signature, never
# runs and is fetched afresh. However the run ends, the updater and the launcher it started are
# ended with the rest.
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
gone() { ! kill -0 "$1" 2>/dev/null; }

# The updater runs in a session of its own and execs the updated launcher: neither is a child of
# this script, nor seen by CTest, so they are found through this run's own files — a shell on
# this run's updater.bat, a process on this run's copy of the launcher.
copy_pids() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    if [ "$exe" -ef "$copy" ]; then exe=${exe#/proc/} && echo "${exe%/exe}"; fi
  done
}
# Read by the shell itself: a grep for the path would find its own command line.
updater_pids() {
  local cmdline args
  for cmdline in /proc/[0-9]*/cmdline; do
    mapfile -d '' args 2>/dev/null <"$cmdline" || continue
    if [ "${args[1]:-}" = "$home/updater.bat" ]; then cmdline=${cmdline#/proc/} && echo "${cmdline%/cmdline}"; fi
  done
}
# The launcher on this run's copy that is no child of this script: the one the updater started.
restarted_pid() { copy_pids | grep -vx "${launcher_pid:-none}" | head -n1 | grep .; }
# Ends a process that is not this script's child, so cannot be waited for: asked first, then
# killed.
end_process() {
  kill "$1" 2>/dev/null || return 0
  wait_for 10 gone "$1" && return 0
  kill -KILL "$1" 2>/dev/null || true
  wait_for 5 gone "$1" || true
}

watchdog=""
driver=""
# Every way out (pass, fail, time-out, interrupt) ends what the run started, the updater's
# processes included, before the session's own cleanup; one that cannot be ended fails the run.
end_run() {
  local status=$? round pid left
  # Every step, whatever one of them meets, and no signal breaks the cleanup off.
  set +e
  trap '' ALRM TERM INT HUP
  [ -n "$watchdog" ] && stop "$watchdog"
  [ -n "$driver" ] && stop "$driver"
  # The updater first, before it can start another launcher.
  for round in 1 2 3; do
    left=$(echo $(updater_pids) $(copy_pids))
    [ -n "$left" ] || break
    for pid in $left; do
      if [ "$pid" = "$launcher_pid" ]; then stop "$pid"; launcher_pid=""; else end_process "$pid"; fi
    done
  done
  left=$(echo $(updater_pids) $(copy_pids))
  [ -z "$left" ] || { echo "FAIL: still running after the run:"; ps -o pid,ppid,sid,args -p "${left// /,}" || true; status=1; }
  cleanup
  exit "$status"
}
trap end_run EXIT
trap 'fail "the run took longer than $RUN_SECONDS s"' ALRM
trap 'fail "interrupted"' TERM INT HUP

# CTest ends a run that overstays its TIMEOUT with SIGKILL, which leaves no trap to run and the
# updater's processes running: the run ends itself well before.
RUN_SECONDS=240
(
  trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
  sleep "$RUN_SECONDS" &
  sleeper=$!
  wait "$sleeper" && kill -ALRM $$
) &
watchdog=$!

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
# In the background, so that a time-out or an interrupt is taken at once, not after it.
/usr/bin/python3 "$here/self_update.py" "$shots" &
driver=$!
wait "$driver" || fail "the update broke off"
driver=""

wait_for 30 logged "✅ Aktualizator uruchomiony w osobnym oknie" || fail "the updater did not start"
logged "❌ Podpis updater.bat nieprawidłowy" || fail "the changed updater.bat was not refused"
wait_for 30 gone "$old_pid" || fail "the launcher did not end for the updater"
launcher_pid=""
wait_for 60 cmp -s "$build" "$copy" || fail "the updater did not replace the launcher"
wait_for 60 restarted_pid >/dev/null || fail "the updated launcher did not start again"
new_pid=$(restarted_pid)
[ "$new_pid" != "$old_pid" ] || fail "the same process still runs"
wait_for 60 has_window "$ZORVEX_MAIN_TITLE" || fail "the updated launcher shows no window"
[ ! -e "$work/tampered-ran" ] || fail "the updater.bat with a bad signature ran"
python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["file_size_bytes"])' \
  "$home/SYS-BIC.json" | grep -qx "$(stat -c %s "$build")" || fail "the new size was not recorded"
echo "OK: updated through the signed updater; pid $old_pid → $new_pid"
