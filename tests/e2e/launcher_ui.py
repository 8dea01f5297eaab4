"""The running launcher seen through its accessibility tree, for the whole-program runs: finding
its widgets by role and accessible name (which is their visible text), pressing and clicking
them, bounded waits and screenshots."""
import os
import subprocess
import sys
import time

import pyatspi

MAIN_TITLE = os.environ["ZORVEX_MAIN_TITLE"]  # set by launcher_session.sh
SCREENSHOT_SECONDS = 20


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def poll(condition, seconds):
    """What condition() gives once it is true within the time, else None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(0.2)
    return None


def wait(condition, seconds, what):
    found = poll(condition, seconds)
    if not found:
        fail(what)
    return found


def _alive(app):
    # A launcher that was killed stays on the bus for a moment after its process has gone.
    try:
        return os.path.exists(f"/proc/{app.get_process_id()}")
    except Exception:
        return False


def launcher_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "zorvex-launcher" and _alive(app):
            return app
    return None


def nodes(root, role=None, name=None):
    """Every node under root (windows of the application included) with the role and name."""
    found, stack = [], [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        try:
            if (role is None or node.getRoleName() == role) and (name is None or node.name == name):
                found.append(node)
            stack.extend(reversed([node.getChildAtIndex(i) for i in range(node.childCount)]))
        except Exception:  # a node that went away while it was read
            continue
    return found


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:  # gone while it was read
        return False


def find(role, name, root=None):
    """The first node with the role and name that is on the screen: a view being rebuilt keeps
    its old, hidden widgets for a moment, and pressing one of those does nothing."""
    app = root or launcher_app()
    hits = [node for node in nodes(app, role, name) if showing(node)] if app else []
    return hits[0] if hits else None


def card_button(root, name, text):
    """The shown button `text` on the card under root that shows the label `name`: a game's card,
    a friend's or an invitation's; nothing while the view is being rebuilt under the reader.
    The card is the first widget round the label that holds any button: a card whose own button
    reads otherwise (a game's "⏳" while its dialog opens) gives nothing, not a neighbour's."""
    try:
        for label in nodes(root, "label", name) if root else []:
            if not showing(label):
                continue
            card = label
            for _ in range(4):  # the label, its column, the card
                card = card.parent
                if card is None:
                    break
                buttons = [b for b in nodes(card, "push button") if showing(b)]
                if buttons:
                    matching = [b for b in buttons if b.name == text]
                    if matching:
                        return matching[0]
                    break
    except Exception:  # a node that went away while it was read
        return None
    return None


def find_window(title):
    """A top-level window of the launcher: Qt shows a dialog as a dialog or as a frame."""
    return find("dialog", title) or find("frame", title)


def press(button):
    button.queryAction().doAction(0)


def press_until(button, done, seconds, what, settle=5):
    """Presses the button that button() finds until done() holds. A press is a click animated
    over 100 ms: when the view is rebuilt inside that time the button is gone before it clicks,
    as a user would find, and pressing the new one is what the user would do next."""
    def pressed_and_done():
        found = button()
        if not found:
            return None
        try:
            press(found)
        except NotImplementedError:  # the node went away between finding and pressing it
            return None
        return poll(done, settle)

    wait(pressed_and_done, seconds, what)


def click(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"], check=True)


def press_key_in(title, key):
    """Presses `key` in the launcher's window of that title, focused first, as a user would."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if f'"{title}"' not in line:
            continue
        window = line.split()[0]
        state = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "IsViewable" in state:
            subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "--clearmodifiers",
                            key], check=True)
            return
    fail(f"no window {title!r} to press {key} in")


def screenshot(shots, title, file_name):
    """A PNG of the window with the title that is on the screen. import holds the whole X server
    while it captures, and for a window that is not (or no longer) shown it waits for ever with
    the server held, the launcher stuck behind it: so only a shown window, and never for long."""
    time.sleep(1)  # the last paint
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if f'"{title}"' not in line:
            continue
        window = line.split()[0]
        state = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "IsViewable" not in state:
            continue
        os.makedirs(shots, exist_ok=True)
        try:
            subprocess.run(["import", "-window", window, os.path.join(shots, file_name)],
                           timeout=SCREENSHOT_SECONDS)
        except subprocess.TimeoutExpired:
            print(f"the capture of {title!r} did not end")
        return
    print(f"no window {title!r} on the screen to capture")


def status_is(text):
    return find("label", text) is not None
