#!/usr/bin/python3
"""A user's steps of download_resume.sh on the running launcher, through its accessibility tree.
Each call is one step; the script kills and restarts the launcher and the server between them.

  download_resume.py pick API_URL CA_BUNDLE SERVER_DATA   prints "id archive_bytes md5 name"
  download_resume.py install NAME                         the library's "⬇ Instaluj", up to its
                                                          download dialog
  download_resume.py cancel NAME                          "Anuluj", until the dialog has closed
  download_resume.py finish NAME SCREENSHOT_DIR           "✅ Zakończone!", the toast, the status
                                                          line and "▶ Graj"
"""
import json
import os
import ssl
import sys
import urllib.request

from launcher_ui import (MAIN_TITLE, fail, find, find_window, launcher_app, nodes, press,
                         press_until, screenshot, status_is, wait)


def pick(api_url, ca_bundle, server_data):
    """The free game with a checksum whose archive is the largest: the longest transfer at a
    limited rate, and a verification at the end."""
    tls = ssl.create_default_context(cafile=ca_bundle)
    with urllib.request.urlopen(api_url + "/games", context=tls, timeout=30) as answer:
        catalogue = json.loads(answer.read())
    with open(os.path.join(server_data, "content", "manifest.json")) as file:
        archives = json.load(file)["archives"]
    games = [g for g in catalogue
             if float(g.get("price") or 0) == 0 and (g.get("checksum") or g.get("md5"))
             and str(g["id"]) in archives]
    if not games:
        fail("the catalogue has no free game with a checksum")
    game = max(games, key=lambda g: archives[str(g["id"])]["archive_bytes"])
    archive = archives[str(game["id"])]
    print(game["id"], archive["archive_bytes"], archive["md5"], game["name"])


def download_dialog(name):
    return find_window(f"Pobieranie: {name}")


def install(name):
    wait(launcher_app, 60, "the launcher is not on the accessibility bus")
    # Showing the library builds it afresh, with the card's button as the download left it.
    press(wait(lambda: find("push button", "📚 BIBLIOTEKA"), 60, "no library button"))
    wait(lambda: find("label", name), 30, f"the library does not show {name}")
    press_until(lambda: find("push button", "⬇ Instaluj"), lambda: download_dialog(name), 40,
                "⬇ Instaluj opened no download dialog")


def cancel(name):
    dialog = wait(lambda: download_dialog(name), 10, "no download dialog to cancel")
    press(wait(lambda: find("push button", "Anuluj", dialog), 10, "no Anuluj on the dialog"))
    wait(lambda: not download_dialog(name), 10, "the dialog did not close after Anuluj")


def failure_shown(dialog):
    return next((label.name for label in nodes(dialog, "label") if label.name.startswith("❌")),
                None)


def finish(name, shots):
    # The dialog closes itself 2 s after a good installation: with the server back at full speed
    # the rest may arrive, and the dialog go, before a busy machine has read it. Only a dialog
    # still open shows a failure, and nothing else closes it.
    def ended():
        dialog = download_dialog(name)
        if not dialog:
            return "closed"
        return failure_shown(dialog) or find("label", "✅ Zakończone!", dialog)

    end = wait(ended, 60, "the download did not complete")
    if isinstance(end, str) and end != "closed":
        fail(f"the download dialog reads {end}")
    # The toast fades after a few seconds: looked for only when the dialog was seen to finish.
    if end != "closed":
        wait(lambda: find("label", "Gra zainstalowana!"), 10, "no toast for the installation")
    wait(lambda: status_is("✅ Zainstalowano"), 10, "the status line does not read ✅ Zainstalowano")
    wait(lambda: find("push button", "▶ Graj"), 30, "the installed game offers no ▶ Graj")
    screenshot(shots, MAIN_TITLE, "library_after_resume.png")


if __name__ == "__main__":
    step, args = sys.argv[1], sys.argv[2:]
    {"pick": pick, "install": install, "cancel": cancel, "finish": finish}[step](*args)
