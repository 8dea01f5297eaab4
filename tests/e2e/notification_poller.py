#!/usr/bin/python3
"""What notification_poller.sh checks on one of its two running launchers, through the
accessibility tree. The launcher is named by its process id, since both are on the bus.

  notification_poller.py toast PID TEXT SHOTS FILE   a toast with a text that ends in TEXT shows:
                                                     the text is printed and the screen saved as
                                                     SHOTS/FILE
  notification_poller.py badge PID COUNT             the badge on "🔔 POWIADOMIENIA" shows COUNT
                                                     ("" for a hidden badge)
"""
import os
import subprocess
import sys

import pyatspi

from launcher_ui import MAIN_TITLE, fail, nodes, poll, showing, wait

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


if __name__ == "__main__":
    step, args = sys.argv[1], sys.argv[2:]
    steps = {"toast": toast, "badge": badge}
    if step not in steps:
        fail(f"unknown step {step!r}")
    steps[step](*args)
