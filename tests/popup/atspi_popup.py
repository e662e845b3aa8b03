#!/usr/bin/env python3
"""Text selected in another X client (xterm, selected by triple clicks through the X server), then
`vuvedida --selection` as a real process, and the popup read back over AT-SPI as a screen reader reads
it: the text looked up, the pairs of each side as named list rows, the suggestions, the clipboard when
nothing is selected and "Nic není vybráno" when nothing is there at all. Esc closes it, Enter opens the
main window on the word. The first popup comes from a copy that the session bus starts for it; one in a
folder that no copy can be started on comes from the command itself; and a press of the shortcut that
`vuvedida --bind-shortcut` bound through a stand-in of the desktop's portal shows one too.

    atspi_popup.py FOLDER ELSEWHERE PORTAL_STANDIN

FOLDER is a portable folder (bin/vuvedida, its own dictionary beside bin/), ELSEWHERE another folder
holding the same dictionary, PORTAL_STANDIN the stand-in portal's script.
"""
import os
import queue
import subprocess
import sys
import threading
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
import atspi_list_rows as atspi  # noqa: E402

POPUP_TITLE = "Překlad vybraného slova"
MAIN_TITLE = "Vuvedida Vizadoz 3.0"
CZECH = "Česko - Rudlecký"
RUDLEC = "Rudlecko - Český"
POINTER = (400, 300)

desktop = pyatspi.Registry.getDesktop(0)


def run(*command, **options):
    return subprocess.run(command, check=True, timeout=atspi.STEP_DEADLINE, **options)


class Terminal:
    """An xterm that shows one line of text; select() selects that line with three clicks."""

    def __init__(self, text):
        self.process = subprocess.Popen(
            ["xterm", "-u8", "-fa", "DejaVu Sans Mono", "-fs", "10", "-geometry", "60x3+0+0", "-e", "sh", "-c", 'printf "%s" "$0"; exec sleep 600', text])
        self.window = atspi.wait_for("the xterm window", self.find_window)
        self.text = text

    def find_window(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                               capture_output=True, text=True)
        return found.stdout.split()[0] if found.returncode == 0 and found.stdout.split() else None

    def select(self):
        # xterm's line ends with its line break; how much white space surrounds the text is the popup's
        # business.
        expected = self.text.strip()
        def selected():
            run("xdotool", "mousemove", "--window", self.window, "8", "8", "click", "--repeat", "3",
                "--delay", "80", "1")
            shown = subprocess.run(["xclip", "-o", "-selection", "primary", "-target", "UTF8_STRING"],
                                   capture_output=True, text=True, timeout=10).stdout
            return shown.strip() == expected
        atspi.wait_for(f"\"{expected}\" selected in the xterm", selected)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def showing_popup():
    for app in desktop:
        if app is None:
            continue
        for window in app:
            if window is not None and window.name == POPUP_TITLE \
                    and window.getState().contains(pyatspi.STATE_SHOWING):
                return app, window
    return None


def read_popup(window):
    """The heading and, per side, the rows of the popup, as a screen reader gets them."""
    heading = None
    sides = {}
    for node in atspi.walk(window):
        role = node.getRole()
        if role == pyatspi.ROLE_LABEL and heading is None:
            heading = node.name
        elif role == pyatspi.ROLE_LIST:
            sides[node.name] = atspi.row_names(node)
    return heading, sides


def popup_from_command(arguments, cwd):
    atspi.xdotool("mousemove", "--sync", str(POINTER[0]), str(POINTER[1]))
    command = subprocess.run(arguments, cwd=cwd, timeout=atspi.STEP_DEADLINE, capture_output=True, text=True)
    atspi.expect("exit code of vuvedida --selection (" + command.stderr.strip() + ")", command.returncode, 0, None)
    return atspi.wait_for("the popup", showing_popup)


def expect_popup(found, heading, sides):
    app, window = found
    atspi.wait_for(f"the popup's heading \"{heading}\"", lambda: read_popup(window)[0] == heading, window)
    atspi.expect("what the popup says", read_popup(window), (heading, sides), window)
    x, y, _, _ = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if not (POINTER[0] <= x <= POINTER[0] + 40 and POINTER[1] <= y <= POINTER[1] + 40):
        atspi.fail(f"the popup at {x},{y} is not beside the pointer at {POINTER}", window)


def close_with_escape():
    atspi.xdotool("key", "Escape")
    atspi.wait_for("the popup closed by Esc", lambda: showing_popup() is None)


def select_in_terminal(text):
    terminal = Terminal(text)
    terminal.select()
    return terminal


def lines_of(stream):
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line.rstrip("\n")) for line in stream], daemon=True).start()
    return lines


def next_line(lines, what):
    try:
        return lines.get(timeout=atspi.STEP_DEADLINE)
    except queue.Empty:
        atspi.fail(f"no {what} within {atspi.STEP_DEADLINE} s")


def main():
    folder, elsewhere, standin = sys.argv[1], sys.argv[2], sys.argv[3]
    program = os.path.join(folder, "bin", "vuvedida")
    selection = [program, "--selection"]

    # Nothing runs: the bus starts the program without a window, and its popup shows the Czech word.
    terminal = select_in_terminal("pes")
    found = popup_from_command(selection, folder)
    expect_popup(found, "pes", {CZECH: ["pes - hafan", "pesan - čokl"]})
    copy = found[0].get_process_id()
    if any(a is not None and a.get_process_id() == copy and atspi.find(a, pyatspi.ROLE_FRAME, MAIN_TITLE)
           and atspi.find(a, pyatspi.ROLE_FRAME, MAIN_TITLE).getState().contains(pyatspi.STATE_SHOWING)
           for a in desktop):
        atspi.fail("the copy started for the popup shows its main window")
    close_with_escape()
    terminal.close()
    print("PASS: the popup with the program not running, from the copy the bus starts")

    # The copy runs now: each selection goes to it.
    cases = [
        ("a Czech word", "kos", "kos", {CZECH: ["kos - ptáček", "kost - hnát"]}),
        ("a Rudlec word", "hafan", "hafan", {RUDLEC: ["hafan - pes"]}),
        ("punctuation around the word", " („Pes“), ", "Pes", {CZECH: ["pes - hafan", "pesan - čokl"]}),
        ("two words", "  Dobrý den!", "Dobrý den", {CZECH: ["dobrý den - čus"]}),
        ("a misspelt word", "hafna", "hafna: nenalezeno. Možná:", {RUDLEC: ["hafan - pes"]}),
    ]
    for what, text, heading, sides in cases:
        terminal = select_in_terminal(text)
        found = popup_from_command(selection, folder)
        if found[0].get_process_id() != copy:
            atspi.fail(f"{what}: the popup does not come from the running copy")
        expect_popup(found, heading, sides)
        close_with_escape()
        terminal.close()
        print(f"PASS: {what}")

    # Nothing selected: the clipboard's word; then nothing at all.
    run("xsel", "-p", "-c")
    run("xclip", "-selection", "clipboard", "-target", "UTF8_STRING", "-i", input="ptáček\n", text=True)
    expect_popup(popup_from_command(selection, folder), "ptáček", {RUDLEC: ["ptáček - kos"]})
    close_with_escape()
    print("PASS: the clipboard when nothing is selected")
    run("xsel", "-b", "-c")
    expect_popup(popup_from_command(selection, folder), "Nic není vybráno", {})
    close_with_escape()
    print("PASS: nothing selected")

    # A click on another window takes the focus away, which closes the popup.
    terminal = select_in_terminal("pes")
    expect_popup(popup_from_command(selection, folder), "pes", {CZECH: ["pes - hafan", "pesan - čokl"]})
    atspi.xdotool("mousemove", "--window", terminal.window, "100", "20", "click", "1")
    atspi.wait_for("the popup closed by a click outside", lambda: showing_popup() is None)
    terminal.close()
    print("PASS: a click outside closes the popup")

    # The menu entry's action, as a desktop calls it on the D-Bus activatable entry.
    terminal = select_in_terminal("kost")
    atspi.xdotool("mousemove", "--sync", str(POINTER[0]), str(POINTER[1]))
    run("gdbus", "call", "--session", "--dest", "cz.velkoran.vuvedida", "--object-path", "/cz/velkoran/vuvedida",
        "--method", "org.freedesktop.Application.ActivateAction", "selection", "[]", "{}", stdout=subprocess.DEVNULL)
    found = atspi.wait_for("the popup of the menu entry's action", showing_popup)
    expect_popup(found, "kost", {CZECH: ["kost - hnát"]})
    close_with_escape()
    terminal.close()
    print("PASS: the desktop entry's action")

    # Enter opens the main window on the word, in the pane of its side.
    terminal = select_in_terminal("hafan")
    found = popup_from_command(selection, folder)
    expect_popup(found, "hafan", {RUDLEC: ["hafan - pes"]})
    atspi.xdotool("key", "Return")
    app = found[0]
    window = atspi.wait_for("the main window", lambda: atspi.find(app, pyatspi.ROLE_FRAME, MAIN_TITLE), app)
    atspi.wait_for("the main window shown", lambda: window.getState().contains(pyatspi.STATE_SHOWING), app)
    right = atspi.wait_for("edit of the Rudlec pane", lambda: atspi.find(window, pyatspi.ROLE_TEXT, RUDLEC), app)
    atspi.wait_for("\"hafan\" in the Rudlec pane",
                   lambda: right.queryText().getText(0, -1) == "hafan", app)
    atspi.wait_for("its translation \"pes\"", lambda: atspi.find(window, pyatspi.ROLE_LABEL, "pes"), app)
    atspi.wait_for("the popup closed", lambda: showing_popup() is None)
    terminal.close()
    print("PASS: Enter opens the main window on the word")

    # A folder that no copy holds and the bus cannot start one on: the command shows the popup itself,
    # and then stays as that folder's copy, without a window, for the next selection.
    terminal = select_in_terminal("kost")
    atspi.xdotool("mousemove", "--sync", str(POINTER[0]), str(POINTER[1]))
    itself = atspi.program_process = subprocess.Popen(selection, cwd=elsewhere)
    try:
        found = atspi.wait_for("the popup of the command itself", showing_popup)
        atspi.expect("the process that shows the popup", found[0].get_process_id(), itself.pid, found[1])
        expect_popup(found, "kost", {CZECH: ["kost - hnát"]})
        close_with_escape()
        found = popup_from_command(selection, elsewhere)
        atspi.expect("the copy that shows the next popup", found[0].get_process_id(), itself.pid, found[1])
        expect_popup(found, "kost", {CZECH: ["kost - hnát"]})
        close_with_escape()
    finally:
        atspi.program_process = None
        itself.terminate()
        itself.wait(timeout=10)
    terminal.close()
    print("PASS: the command shows the popup itself where no copy can be asked")

    # Without the portal the command says how to bind the popup by hand (where no real portal could be
    # started by the bus).
    if not os.path.exists("/usr/share/dbus-1/services/org.freedesktop.portal.Desktop.service"):
        alone = subprocess.run([program, "--bind-shortcut"], cwd=folder, timeout=atspi.STEP_DEADLINE,
                               capture_output=True, text=True)
        atspi.expect("exit code of vuvedida --bind-shortcut without a portal", alone.returncode, 1, None)
        if "vuvedida --selection" not in alone.stderr or "Ctrl+Alt+L" not in alone.stderr:
            atspi.fail(f"vuvedida --bind-shortcut without a portal says: {alone.stderr!r}")
        print("PASS: without the portal, how to bind the command by hand")

    # The desktop's portal binds the shortcut the program asks for; a press shows the popup.
    portal = subprocess.Popen([sys.executable, standin], stdout=subprocess.PIPE, text=True)
    portal_lines = lines_of(portal.stdout)
    atspi.expect("the stand-in portal", next_line(portal_lines, "start of the stand-in portal"), "ready", None)
    binder = subprocess.Popen([program, "--bind-shortcut"], cwd=folder, stdout=subprocess.PIPE, text=True)
    try:
        binder_lines = lines_of(binder.stdout)
        atspi.expect("the session asked for", next_line(portal_lines, "CreateSession").split(" ")[0],
                     "CreateSession", None)
        atspi.expect("the shortcut asked for", next_line(portal_lines, "BindShortcuts"),
                     "BindShortcuts lookup-selection preferred_trigger=CTRL+ALT+l "
                     "description=Přeložit vybrané slovo (Vuvedida Vizadoz)", None)
        atspi.expect("what vuvedida --bind-shortcut says", next_line(binder_lines, "the bound shortcut"),
                     "Klávesová zkratka pro překlad vybraného slova: Ctrl+Alt+L", None)
        terminal = select_in_terminal("kos")
        atspi.xdotool("mousemove", "--sync", str(POINTER[0]), str(POINTER[1]))
        run("gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
            "/org/freedesktop/portal/desktop", "--method", "cz.velkoran.test.PortalStandIn.Press",
            "lookup-selection", stdout=subprocess.DEVNULL)
        found = atspi.wait_for("the popup of a press of the shortcut", showing_popup)
        expect_popup(found, "kos", {CZECH: ["kos - ptáček", "kost - hnát"]})
        close_with_escape()
        terminal.close()
        atspi.expect("vuvedida --bind-shortcut still serves the shortcut", binder.poll(), None, None)
        print("PASS: the shortcut bound through the portal shows the popup")
    finally:
        binder.terminate()
        binder.wait(timeout=10)
        portal.terminate()
        portal.wait(timeout=10)
    print("PASS: the look-up popup")


if __name__ == "__main__":
    main()
