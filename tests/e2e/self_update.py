#!/usr/bin/python3
"""The user's part of self_update.sh: Ctrl+Q, the update countdown's "🚀 Aktualizuj teraz" and
the information box's OK.

  self_update.py SCREENSHOT_DIR
"""
import sys

from launcher_ui import (MAIN_TITLE, find, find_window, launcher_app, press, press_key_in,
                         screenshot, wait)

SHOTS = sys.argv[1]
COUNTDOWN = "🔄 Aktualizacja Launchera"

wait(launcher_app, 60, "the launcher is not on the accessibility bus")
press_key_in(MAIN_TITLE, "ctrl+q")
dialog = wait(lambda: find_window(COUNTDOWN), 60, "Ctrl+Q offered no update")
if find_window("⏳ Zamykanie Launchera"):
    print("FAIL: the exit countdown opened beside the update")
    sys.exit(1)
screenshot(SHOTS, COUNTDOWN, "self_update_countdown.png")
press(wait(lambda: find("push button", "🚀 Aktualizuj teraz", dialog), 10, "no update button"))
text = "Rozpoczynam aktualizację Launchera...\n\nProszę czekać, aplikacja zostanie zamknięta."
wait(lambda: find("label", text), 20, "no information box before the update")
press(wait(lambda: find("push button", "OK"), 10, "no OK on the information box"))
print("update started")
