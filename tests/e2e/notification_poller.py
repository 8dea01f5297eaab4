#!/usr/bin/python3
"""What notification_poller.sh checks on one of its two running launchers, through the
accessibility tree. The launcher is named by its process id, since both are on the bus.

  notification_poller.py toast PID TEXT SHOTS FILE   a toast with a text that ends in TEXT shows:
                                                     the text is printed and the screen saved as
                                                     SHOTS/FILE
  notification_poller.py badge PID COUNT             the badge on "🔔 POWIADOMIENIA" shows COUNT
                                                     ("" for a hidden badge)
  notification_poller.py invite PID NAME             the friends page's "➕ Dodaj znajomego" tab
                                                     sends NAME an invitation
  notification_poller.py accept PID NAME             "✅ Akceptuj" on NAME's invitation
  notification_poller.py write PID NAME TEXT         "💬" on friend NAME's card, then TEXT sent
"""
import os
import subprocess
import sys

import pyatspi

from launcher_ui import MAIN_TITLE, fail, find, nodes, poll, press, press_until, showing, wait
from launcher_ui import card_button as launcher_card_button

TOAST_SECONDS = 90  # the poller's cycles and a catalogue refresh under load, with room to spare


def launcher_app(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away while it was read
            continue
    return None


def top_levels(app, main):
    """The launcher's windows other than (or only) its main window."""
    found = []
    for i in range(app.childCount):
        try:
            window = app.getChildAtIndex(i)
            if window is not None and (window.name == MAIN_TITLE) == main:
                found.append(window)
        except Exception:
            continue
    return found


def toast_with(pid, ending):
    """The text of a shown label that ends in `ending` in one of the launcher's small windows: a
    toast lives only seconds, so the main window's large tree is left out of the search."""
    app = launcher_app(pid)
    if not app:
        return None
    for window in top_levels(app, main=False):
        for label in nodes(window, "label"):
            try:
                if label.name.endswith(ending) and showing(label):
                    return label.name
            except Exception:  # gone while it was read
                continue
    return None


def toast(pid, ending, shots, file_name):
    print(wait(lambda: toast_with(int(pid), ending), TOAST_SECONDS, f"no toast saying …{ending!r}"))
    os.makedirs(shots, exist_ok=True)
    try:
        subprocess.run(["import", "-window", "root", os.path.join(shots, file_name)], timeout=20)
    except subprocess.TimeoutExpired:
        print("the capture of the screen did not end")


def badge_text(pid):
    app = launcher_app(pid)
    if not app:
        return None
    for window in top_levels(app, main=True):
        for button in nodes(window, "push button", "🔔 POWIADOMIENIA"):
            labels = [label for label in nodes(button, "label") if showing(label)]
            return labels[0].name if labels else ""
    return None


def badge(pid, count):
    shown = poll(lambda: badge_text(int(pid)) == count, 30)
    if not shown:
        fail(f"the badge shows {badge_text(int(pid))!r}, not {count!r}")


def main_window(pid):
    app = launcher_app(pid)
    windows = top_levels(app, main=True) if app else []
    return windows[0] if windows else None


def shown(pid, role, name):
    window = main_window(pid)
    return find(role, name, window) if window else None


def friends_tab(pid, tab):
    press(wait(lambda: shown(pid, "push button", "👥 ZNAJOMI"), 30, "no friends button"))
    wait(lambda: shown(pid, "page tab", tab), 30, f"no tab {tab!r}").queryAction().doAction(0)


def card_button(pid, name, text):
    return launcher_card_button(main_window(pid), name, text)


def invite(pid, name):
    pid = int(pid)
    friends_tab(pid, "➕ Dodaj znajomego")
    entry = wait(lambda: shown(pid, "text", "Nazwa użytkownika"), 30, "no user name entry")
    entry.queryEditableText().setTextContents(name)
    press(wait(lambda: shown(pid, "push button", "✉️ Wyślij zaproszenie"), 10, "no send button"))
    sent = f"Zaproszenie do {name} zostało wysłane!"
    wait(lambda: find("label", sent, launcher_app(pid)), 30, "no word that the invitation went")
    press(wait(lambda: find("push button", "OK", launcher_app(pid)), 10, "no OK on the message"))
    wait(lambda: not find("label", sent, launcher_app(pid)), 10, "the message stayed open")


def accept(pid, name):
    pid = int(pid)
    friends_tab(pid, "📨 Zaproszenia")
    # The tab's list is read again every 5 s: the invitation may come with the next reading.
    card = f"👤 {name}"
    press_until(lambda: card_button(pid, card, "✅ Akceptuj"),
                lambda: not card_button(pid, card, "✅ Akceptuj"), 60,
                f"no invitation from {name} to accept")


def write(pid, name, text):
    pid = int(pid)
    friends_tab(pid, "👥 Znajomi")
    press_until(lambda: card_button(pid, name, "💬"),
                lambda: shown(pid, "text", "Napisz wiadomość..."), 60,
                f"no chat with {name} from the friends list")
    shown(pid, "text", "Napisz wiadomość...").queryEditableText().setTextContents(text)
    press(wait(lambda: shown(pid, "push button", "➤"), 10, "no send button in the chat"))


if __name__ == "__main__":
    step, args = sys.argv[1], sys.argv[2:]
    steps = {"toast": toast, "badge": badge, "invite": invite, "accept": accept, "write": write}
    if step not in steps:
        fail(f"unknown step {step!r}")
    steps[step](*args)
