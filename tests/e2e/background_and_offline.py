#!/usr/bin/python3
"""A user's steps of background_and_offline.sh on the running launcher, through its
accessibility tree. Each call is one step; the script stops and starts the launcher and the
server between them.

  background_and_offline.py cancel-at-once NAME       "⬇ Instaluj", then "Anuluj" at once
  background_and_offline.py background NAME SHOTS     "⬇ Instaluj", the dialog closed with
                                                      Escape: the card turns to "▶ Graj" by itself
  background_and_offline.py filter NAME               "Zainstalowane" while a screen reader
                                                      reads the list: one card, no crash
  background_and_offline.py play NAME SHOTS           the library (offline) shows the installed
                                                      game and "▶ Graj" starts it
  background_and_offline.py sidebar                   the whole sidebar is inside the window
"""
import subprocess
import sys
import threading
import time

from launcher_ui import (MAIN_TITLE, fail, find, find_window, launcher_app, nodes, poll, press,
                         press_key_in, press_until, screenshot, status_is, wait)
from launcher_ui import card_button as launcher_card_button


def card_button(name, text):
    """The button `text` on the card that shows the game `name`."""
    return launcher_card_button(launcher_app(), name, text)


def open_library():
    press(wait(lambda: find("push button", "📚 BIBLIOTEKA"), 30, "no library button"))
    wait(lambda: find("push button", "Zainstalowane"), 30, "the library shows no filters")


def cancel_at_once(name):
    open_library()
    dialog_title = f"Pobieranie: {name}"
    press_until(lambda: card_button(name, "⬇ Instaluj"), lambda: find_window(dialog_title), 30,
                f"⬇ Instaluj of {name} opened no download dialog")
    press(wait(lambda: find("push button", "Anuluj", find_window(dialog_title)), 5,
               "no Anuluj on the download dialog"))
    wait(lambda: not find_window(dialog_title), 20, "the cancelled dialog did not close")
    wait(lambda: card_button(name, "⬇ Instaluj"), 20, f"the card of {name} stayed waiting")


def background(name, shots):
    open_library()
    dialog_title = f"Pobieranie: {name}"
    press_until(lambda: card_button(name, "⬇ Instaluj"), lambda: find_window(dialog_title), 30,
                f"⬇ Instaluj of {name} opened no download dialog")
    # The window's own way out, as a user closes it: Escape. The download goes on.
    press_key_in(dialog_title, "Escape")
    wait(lambda: not find_window(dialog_title), 20, "Escape did not close the download dialog")
    wait(lambda: card_button(name, "▶ Graj"), 120,
         f"the card of {name} did not turn to ▶ Graj after the background install")
    screenshot(shots, MAIN_TITLE, "library_background_install.png")


def filter_while_reading(name):
    """A screen reader walks the whole tree again and again while the filter leaves one card and
    the list's scroll bar goes away."""
    app = wait(launcher_app, 10, "the launcher is not on the accessibility bus")
    pid = app.get_process_id()
    stop = threading.Event()

    def read_tree():
        while not stop.is_set():
            nodes(launcher_app() or app)

    reader = threading.Thread(target=read_tree)
    reader.start()
    try:
        press(wait(lambda: find("push button", "Zainstalowane"), 10, "no Zainstalowane filter"))
        shown = poll(lambda: card_button(name, "▶ Graj") and
                     not card_button(name, "⬇ Instaluj") and
                     not find("push button", "⬇ Instaluj"), 20)
        time.sleep(2)  # the reader goes on over the rebuilt list
    finally:
        stop.set()
        reader.join()
    try:
        subprocess.run(["kill", "-0", str(pid)], check=True)
    except subprocess.CalledProcessError:
        fail("the launcher died while its list was read")
    if not shown:
        fail(f"Zainstalowane does not show {name} alone")


def play(name, shots):
    open_library()
    press(wait(lambda: find("push button", "Zainstalowane"), 10, "no Zainstalowane filter"))
    # The cards of "Wszystkie" may still be on the screen until the filtered list replaces them
    # (the library also holds the game whose download was cancelled): a button pressed there goes
    # with them.
    wait(lambda: card_button(name, "▶ Graj") and not find("push button", "⬇ Instaluj"), 30,
         f"offline, the library does not offer ▶ Graj for {name} alone")
    screenshot(shots, MAIN_TITLE, "library_offline.png")
    # The list may be rebuilt while the screenshot is taken (the status monitor's probe): the
    # button is looked up again when it is pressed.
    press_until(lambda: card_button(name, "▶ Graj"), lambda: status_is("▶ Uruchomiono"), 20,
                "offline, the game did not start")


def sidebar():
    window = wait(lambda: find_window(MAIN_TITLE), 30, "no main window")
    box = window.queryComponent().getExtents(0)
    for text in ("🔔 POWIADOMIENIA", "⚙️ USTAWIENIA"):
        button = wait(lambda: find("push button", text), 10, f"no {text} button")
        inner = button.queryComponent().getExtents(0)
        if inner.y + inner.height > box.y + box.height:
            fail(f"{text} is below the window's edge ({inner.y + inner.height} > "
                 f"{box.y + box.height})")


if __name__ == "__main__":
    step, args = sys.argv[1], sys.argv[2:]
    steps = {"cancel-at-once": cancel_at_once, "background": background,
             "filter": filter_while_reading, "play": play, "sidebar": sidebar}
    if step not in steps:
        fail(f"unknown step {step!r}")
    steps[step](*args)
