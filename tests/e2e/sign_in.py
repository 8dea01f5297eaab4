"""Steps of the sign-in run that happen in the launcher's windows (see sign_in.sh):
  sign_in.py register NAME PASSWORD SHOTS   fills in the registration tab and creates the account
  sign_in.py signed-in NAME SHOTS           the main window shows the user's card
  sign_in.py help SHOTS                      Ctrl+H in the sign-in window opens the shortcuts help
"""
import sys

from launcher_ui import MAIN_TITLE, fail, find, find_window, press, press_key_in, screenshot, wait

SIGN_IN_TITLE = "Zorvex Launcher - Logowanie"


def fill(placeholder, text):
    entry = wait(lambda: find("text", placeholder) or find("password text", placeholder), 10,
                 f"no entry {placeholder!r}")
    entry.queryEditableText().setTextContents(text)


def register(name, password, shots):
    tab = wait(lambda: find("page tab", "Rejestracja"), 30, "no registration tab")
    tab.queryAction().doAction(0)
    fill("Nazwa użytkownika *", name)
    fill("Hasło *", password)
    fill("Powtórz hasło *", password)
    screenshot(shots, SIGN_IN_TITLE, "sign_in_register.png")
    press(wait(lambda: find("push button", "Utwórz konto"), 10, "no 'Utwórz konto' button"))
    wait(lambda: find_window(MAIN_TITLE), 60, "the main window did not open after registering")
    signed_in(name, shots)


def signed_in(name, shots):
    wait(lambda: find("label", name), 60, f"no user card for {name!r}")
    wait(lambda: find("push button", "Wyloguj"), 10, "no 'Wyloguj' button")
    screenshot(shots, MAIN_TITLE, "signed_in.png")


def shortcuts_help(shots):
    """The shortcuts are the launcher's, not the main window's: they work in the sign-in window
    while the main window is still hidden."""
    wait(lambda: find("page tab", "Logowanie"), 30, "no sign-in window")
    press_key_in(SIGN_IN_TITLE, "ctrl+h")
    help_window = wait(lambda: find_window("Skróty klawiszowe"), 20,
                       "Ctrl+H in the sign-in window opened no help")
    screenshot(shots, "Skróty klawiszowe", "shortcuts_help_from_sign_in.png")
    press(wait(lambda: find("push button", "Zamknij", help_window), 10, "no Zamknij in the help"))
    wait(lambda: not find_window("Skróty klawiszowe"), 10, "the help did not close")


if __name__ == "__main__":
    step = sys.argv[1]
    if step == "register":
        register(sys.argv[2], sys.argv[3], sys.argv[4])
    elif step == "signed-in":
        signed_in(sys.argv[2], sys.argv[3])
    elif step == "help":
        shortcuts_help(sys.argv[2])
    else:
        fail(f"unknown step {step!r}")
