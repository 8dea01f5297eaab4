#!/usr/bin/python3
"""Drives the running launcher as a user would, through its accessibility tree: the store shows
the catalogue, a search narrows it, a card opens its page with screenshots, "🎮 Graj za darmo"
adds the game and the store refreshes without it, the library's "⬇ Instaluj" downloads and
installs it ("Gra zainstalowana!"), "▶ Graj" launches it and, after the game's window is closed,
the status reads "Gra zamknięta".

  store_to_play.py API_URL CA_BUNDLE HOME SCREENSHOT_DIR
"""
import json
import os
import ssl
import subprocess
import sys
import time
import urllib.request

import pyatspi
from launcher_ui import (MAIN_TITLE, click, fail, find, find_window, launcher_app, nodes, press,
                         press_until, screenshot, showing, status_is, wait)

API_URL, CA_BUNDLE, HOME, SHOTS = sys.argv[1:5]
TLS = ssl.create_default_context(cafile=CA_BUNDLE)


def get(url):
    with urllib.request.urlopen(url, context=TLS, timeout=30) as answer:
        return answer.read()


def card_area_bar():
    """The vertical bar of the card area: the rightmost scroll bar on the screen (the sidebar's
    is at the left); None while everything fits."""
    bars = [bar for bar in nodes(launcher_app(), "scroll bar") if showing(bar)]
    if not bars:
        return None
    return max(bars, key=lambda bar: bar.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x)


def names_now(catalogue_names):
    return {label.name for label in nodes(launcher_app(), "label") if label.name in catalogue_names}


def settled(read, seconds=5):
    """What read() gives once two reads 0.2 s apart agree (the cards of a new place are made
    over a few turns), or the last read after the time."""
    deadline = time.monotonic() + seconds
    last = read()
    while time.monotonic() < deadline:
        time.sleep(0.2)
        now = read()
        if now == last:
            return now
        last = now
    return last


def card_positions(catalogue_names):
    """Scrolls the card area from top to bottom, a few rows at a time, and back to the top,
    giving at each place the names on its cards once they are made."""
    bar = card_area_bar()
    value = bar.queryValue() if bar else None
    if value is None or value.maximumValue <= value.minimumValue:
        yield settled(lambda: names_now(catalogue_names))
        return
    position = value.minimumValue
    while True:
        value.currentValue = position
        yield settled(lambda: names_now(catalogue_names))
        if position >= value.maximumValue:
            break
        position = min(position + 400, value.maximumValue)
    value.currentValue = value.minimumValue


def shown_names(catalogue_names):
    """The games with a card: only the cards in and near the view exist, so the area is
    scrolled through; old cards go soon after a refresh."""
    seen = set()
    for names_there in card_positions(catalogue_names):
        seen |= names_there
    return seen


def card_label_in_view(name):
    """The name label of the game's card, scrolled into the card area's view."""
    for _ in card_positions(names):
        label = find("label", name)
        bar = card_area_bar()
        if label and bar:
            box = label.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            area = bar.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if area.y <= box.y and box.y + box.height <= area.y + area.height:
                return label
        elif label:
            return label
    return None


catalogue = json.loads(get(API_URL + "/games"))
names = {game["name"] for game in catalogue}
# A free game with several screenshots is the one the user takes.
game = next(g for g in catalogue
            if float(g.get("price") or 0) == 0 and len(g.get("screenshots") or []) > 1)
name, game_id = game["name"], str(game["id"])

wait(launcher_app, 60, "the launcher is not on the accessibility bus")
wait(lambda: shown_names(names) == names, 90, "the store does not show the demo catalogue")
print(f"store: {len(names)} games")
screenshot(SHOTS, MAIN_TITLE, "store.png")

search = wait(lambda: find("text", None), 10, "no search field")
search.queryEditableText().setTextContents("ko")
expected = {n for n in names if "ko" in n.lower()}
wait(lambda: shown_names(names) == expected, 30, f"the search ko does not narrow to {expected}")
print(f"search 'ko': {sorted(expected)}")
search.queryEditableText().setTextContents("")
wait(lambda: shown_names(names) == names, 30, "clearing the search does not bring every game back")

click(wait(lambda: card_label_in_view(name), 30, f"no card of {name}"))
page = wait(lambda: find_window(f"{name} - Szczegóły"), 20, "the card opened no detail window")
wait(lambda: find("label", f"1 / {len(game['screenshots'])}", page), 10, "no screenshot counter")
wait(lambda: not find("label", "🖼️", page), 30, "the screenshots did not load")
screenshot(SHOTS, f"{name} - Szczegóły", "store_game_detail.png")
click(find("label", "📝 Opis gry", page))  # the wheel scrolls what is under the pointer
subprocess.run(["xdotool"] + ["click", "5"] * 15, check=True)
screenshot(SHOTS, f"{name} - Szczegóły", "store_game_detail_screenshots.png")
press(wait(lambda: find("push button", "🎮 Graj za darmo", page), 10, "no add button"))
added = f"✅ {name} została dodana do biblioteki!"
wait(lambda: find("label", added), 20, "no success message")
press(wait(lambda: find("push button", "OK"), 10, "no OK on the success message"))
wait(lambda: name not in shown_names(names), 30, "the store still shows the added game")
print(f"added {name}; the store shows {len(shown_names(names))} games")

press(wait(lambda: find("push button", "📚 BIBLIOTEKA"), 10, "no library button"))
wait(lambda: find("push button", "⬇ Instaluj"), 30, "the library does not offer ⬇ Instaluj")
wait(lambda: name in shown_names(names), 10, "the library does not show the game")
screenshot(SHOTS, MAIN_TITLE, "library.png")


def download_dialog():
    return find_window(f"Pobieranie: {name}")


press_until(lambda: find("push button", "⬇ Instaluj"), download_dialog, 30,
            "⬇ Instaluj opened no download dialog")
download = download_dialog()
# The dialog closes itself 2 s after a good installation, so a slow machine may find it gone
# before it has read "✅ Zakończone!" or reached "Zamknij": the run waits for the close instead
# of racing it, and the installation shows in the toast, the card and the folder.
wait(lambda: not download_dialog() or find("label", "✅ Zakończone!", download), 120,
     "the download did not complete")
wait(lambda: find("label", "Gra zainstalowana!"), 10, "no toast for the installation")
wait(lambda: not download_dialog(), 30, "the download dialog stayed open after the installation")
play = wait(lambda: find("push button", "▶ Graj"), 30, "the installed game offers no ▶ Graj")
if not os.path.isfile(os.path.join(HOME, "ZorvexLauncher", "Games", game_id, "game.exe")):
    fail("the game was not installed into Games/")
print(f"installed {name}")
screenshot(SHOTS, MAIN_TITLE, "library_installed.png")

press(play)
wait(lambda: status_is("▶ Uruchomiono"), 20, "no ▶ Uruchomiono in the status bar")
wait(lambda: find("label", f"Uruchomiono {name}"), 10, "no toast for the launch")


def game_close_button():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name != "zorvex-launcher":
            button = find("push button", "Zamknij", app)
            if button:
                return button
    return None


press(wait(game_close_button, 60, "the game's window did not open"))
closed_at = time.monotonic()
wait(lambda: status_is("Gra zamknięta"), 15, "the status never read Gra zamknięta")
print(f"the game's end was noticed {time.monotonic() - closed_at:.1f} s after its window closed")
screenshot(SHOTS, MAIN_TITLE, "library_after_play.png")
print("OK: store, search, detail window, add, library, play and the game's end")
