#!/usr/bin/python3
"""A user's steps of game_update.sh on the running launcher, through its accessibility tree.

  game_update.py pick API_URL CA_BUNDLE                   prints "id name" of the game to update
  game_update.py install NAME                             the library's "⬇ Instaluj" to "▶ Graj"
  game_update.py no_update NAME                           "🔄 Odświerz bibliotekę" finds nothing
  game_update.py update NAME API_URL CA_BUNDLE SHOTS      the pop-up, "🔄 Aktualizuj", the dialog
                                                          with its progress, to the status line
"""
import json
import re
import ssl
import sys
import urllib.request

from launcher_ui import (MAIN_TITLE, fail, find, find_window, launcher_app, nodes, poll, press,
                         press_until, screenshot, status_is, wait)


def catalogue(api_url, ca_bundle):
    tls = ssl.create_default_context(cafile=ca_bundle)
    with urllib.request.urlopen(api_url + "/games", context=tls, timeout=30) as answer:
        return json.loads(answer.read())


def pick(api_url, ca_bundle):
    """The smallest game whose record names its size, so that the size rule has something to
    compare; the script adds it to the library as it is."""
    games = [g for g in catalogue(api_url, ca_bundle)
             if float(g.get("size_mb") or 0) > 0 and re.fullmatch(r"[A-Za-z0-9_-]+", str(g["id"]))]
    if not games:
        fail("the catalogue has no game with a size")
    game = min(games, key=lambda g: float(g["size_mb"]))
    print(game["id"], game["name"])


def toast_with(app, message):
    """The launcher's window, other than the main one, that shows the message."""
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        try:
            if window is not None and window.name != MAIN_TITLE and find("label", message, window):
                return window
        except Exception:  # a window that went away while it was read
            continue
    return None


def show_library(name):
    wait(launcher_app, 60, "the launcher is not on the accessibility bus")
    press(wait(lambda: find("push button", "📚 BIBLIOTEKA"), 60, "no library button"))
    wait(lambda: find("label", name), 30, f"the library does not show {name}")


def install(name):
    show_library(name)
    dialog_title = f"Pobieranie: {name}"
    # A small game may install, and its dialog close itself, before a busy machine has read the
    # dialog at all: the card's "▶ Graj" then says it opened.
    press_until(lambda: find("push button", "⬇ Instaluj"),
                lambda: find_window(dialog_title) or find("push button", "▶ Graj"), 40,
                "⬇ Instaluj opened no download dialog")
    dialog = find_window(dialog_title)
    # The dialog closes itself 2 s after a good installation, so a slow machine may find it gone
    # before it has read "✅ Zakończone!": the run takes either, and the card tells the rest.
    wait(lambda: not find_window(dialog_title) or find("label", "✅ Zakończone!", dialog), 120,
         "the download did not complete")
    close = find_window(dialog_title) and find("push button", "Zamknij", dialog)
    if close:
        try:
            press(close)
        except Exception:  # the dialog closed itself between finding the button and the press
            pass
    wait(lambda: find("push button", "▶ Graj"), 30, "the installed game offers no ▶ Graj")


def no_update(name):
    press(wait(lambda: find("push button", "🔄 Odświerz bibliotekę"), 10, "no refresh button"))
    wait(lambda: status_is("✅ Wszystkie gry są aktualne"), 30,
         "a freshly installed game was taken for an update")
    wait(lambda: find("push button", "▶ Graj"), 30, "the card offers no ▶ Graj")
    if find("push button", "🔄 Aktualizuj"):
        fail("a freshly installed game offers 🔄 Aktualizuj")


def update(name, api_url, ca_bundle, shots):
    version = next(g["version"] for g in catalogue(api_url, ca_bundle) if g["name"] == name)
    app = wait(launcher_app, 60, "the launcher is not on the accessibility bus")
    # The pop-up closes itself after a few seconds: only the launcher's windows other than the
    # main one are searched, which is quick however busy the machine.
    popup = wait(lambda: toast_with(app, f"{name} - nowa wersja {version}"), 60,
                 "the automatic check raised no pop-up for the update")
    # The toast shows its type's icon (🔄) once, before the rest of the title.
    if not (find("label", "Aktualizacja gry!", popup)
            or find("label", "🔄 Aktualizacja gry!", popup)):
        fail("the pop-up is not titled 🔄 Aktualizacja gry!")
    screenshot(shots, MAIN_TITLE, "game_update_popup.png")

    show_library(name)
    title = f"Aktualizacja: {name}"
    press_until(lambda: find("push button", "🔄 Aktualizuj"), lambda: find_window(title), 30,
                "🔄 Aktualizuj opened no update dialog")
    dialog = find_window(title)
    wait(lambda: find("label", f"✨ Nowa wersja: {version}", dialog), 10, "the dialog names no version")
    press(wait(lambda: find("push button", "🔄 Rozpocznij aktualizację", dialog), 10, "no start button"))

    # The percentages the dialog shows on its way.
    shown = set()
    done = f"✅ Zaktualizowano {name} do wersji {version}"

    def finished():
        for label in nodes(dialog, "label"):
            if re.fullmatch(r"\d+%", label.name or ""):
                shown.add(int(label.name[:-1]))
        failure = next((l.name for l in nodes(dialog, "label") if (l.name or "").startswith("❌")),
                       None)
        if failure:
            fail(f"the update dialog reads {failure}")
        return find("label", done, dialog)

    wait(finished, 120, "the update did not complete")
    if not any(0 < p < 100 for p in shown):
        fail(f"the dialog showed no progress on the way (saw {sorted(shown)})")
    screenshot(shots, title, "game_update_dialog.png")
    wait(lambda: not find_window(title), 10, "the dialog did not close by itself")
    wait(lambda: status_is(done), 10, "the status line does not read the update's end")
    wait(lambda: find("push button", "▶ Graj"), 30, "the updated game offers no ▶ Graj")
    print(f"updated {name} to {version}, progress seen: {sorted(shown)}")


if __name__ == "__main__":
    step, args = sys.argv[1], sys.argv[2:]
    {"pick": pick, "install": install, "no_update": no_update, "update": update}[step](*args)
