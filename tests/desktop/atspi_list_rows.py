#!/usr/bin/env python3
"""Reads the running program over AT-SPI, as a screen reader receives it: the rows of the word lists
by name, the selected row of a lookup pane while the keyboard stays in its edit, and the focused row
of a dialog's list after arrowing with the keyboard.

    atspi_list_rows.py PROGRAM FOLDER

FOLDER holds the dictionary files kos|ptáček, pes|hafan, rock&roll|rokenrol. Keys and clicks go
through the X server (xdotool), as a user's do.
"""
import os
import subprocess
import sys
import time

import pyatspi

TITLE = "Vuvedida Vizadoz 3.0"
# Seconds that any one step may take to show up on the bus.
STEP_DEADLINE = 30


def fail(message, root=None):
    print("FAIL:", message)
    if root is not None:
        print("What the screen reader sees:")
        dump(root, 1)
    sys.exit(1)


def dump(node, depth):
    try:
        print("  " * depth + f"{node.getRoleName()} \"{node.name}\" {states(node)}")
        for child in node:
            dump(child, depth + 1)
    except Exception as error:  # The program may be gone half way.
        print("  " * depth + f"({error})")


def states(node):
    state_set = node.getState()
    return sorted(pyatspi.stateToString(s) for s in state_set.getStates())


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


# The program under test; a step stops waiting as soon as it has ended.
program_process = None


def wait_for(what, find, root=None):
    end = time.monotonic() + STEP_DEADLINE
    last_error = None
    while True:
        if program_process is not None and program_process.poll() is not None:
            fail(f"the program ended with {program_process.returncode} while waiting for {what}")
        try:
            found = find()
            if found:
                return found
        except Exception as error:  # An object can go away while it is read; ask again.
            last_error = error
        if time.monotonic() > end:
            fail(f"no {what} within {STEP_DEADLINE} s" + (f" ({last_error})" if last_error else ""), root)
        time.sleep(0.05)


def find(root, role, name):
    for node in walk(root):
        if node.getRole() == role and node.name == name:
            return node
    return None


def row_names(view):
    rows = [view.getChildAtIndex(i) for i in range(view.childCount)]
    if any(row.getRole() != pyatspi.ROLE_LIST_ITEM for row in rows):
        fail(f"the list \"{view.name}\" holds something else than list items", view)
    return [row.name for row in rows]


def deepest_focused(root):
    focused = None
    for node in walk(root):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            focused = node
    return focused


def selected_rows(view):
    return [view.getChildAtIndex(i).name for i in range(view.childCount)
            if view.getChildAtIndex(i).getState().contains(pyatspi.STATE_SELECTED)]


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=STEP_DEADLINE)


def click(node):
    x, y, width, height = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1")


def focus_window(title):
    xdotool("search", "--sync", "--name", f"^{title}$", "windowfocus", "--sync")


def expect(what, actual, expected, root):
    if actual != expected:
        fail(f"{what}: {actual!r}, expected {expected!r}", root)


def main():
    program, folder = sys.argv[1], sys.argv[2]
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                       LC_ALL="C.UTF-8")
    global program_process
    process = program_process = subprocess.Popen([program], cwd=folder, env=environment)
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        app = wait_for("program on the accessibility bus",
                       lambda: next((a for a in desktop if a is not None
                                     and a.get_process_id() == process.pid), None))
        main_window = wait_for("main window", lambda: find(app, pyatspi.ROLE_FRAME, TITLE), app)

        # Both lookup panes list their words, in the order shown, as named list items.
        forward = wait_for("list of the Czech pane",
                           lambda: find(main_window, pyatspi.ROLE_LIST, "Česko - Rudlecký"), app)
        reverse = wait_for("list of the Rudlec pane",
                           lambda: find(main_window, pyatspi.ROLE_LIST, "Rudlecko - Český"), app)
        wait_for("rows of the Czech pane", lambda: forward.childCount == 3, app)
        expect("rows of the Czech pane", row_names(forward), ["kos", "pes", "rock&roll"], app)
        expect("rows of the Rudlec pane", row_names(reverse), ["hafan", "ptáček", "rokenrol"], app)

        # In a pane the keyboard stays in the edit: arrowing selects the list's row, and the focus is
        # on the named edit.
        focus_window(TITLE)
        edit = wait_for("focused edit", lambda: (lambda f: f if f and f.name else None)(
            deepest_focused(main_window)), app)
        expect("focused object in the main window", (edit.getRoleName(), edit.name),
               ("text", "Česko - Rudlecký"), app)
        for presses, word in ((1, "kos"), (2, "pes")):
            xdotool("key", "Down")
            wait_for(f"\"{word}\" selected after {presses} x Down",
                     lambda: selected_rows(forward) == [word], app)
        expect("focused object after arrowing in the pane", deepest_focused(main_window).name,
               "Česko - Rudlecký", app)

        # The delete dialog's working list takes the focus: the focused row is what is announced.
        click(find(main_window, pyatspi.ROLE_PUSH_BUTTON, "Smazat"))
        dialog = wait_for("delete dialog", lambda: find(app, pyatspi.ROLE_DIALOG, "Odstranit slovíčka"), app)
        working = wait_for("working list", lambda: find(dialog, pyatspi.ROLE_LIST, "Aktuální databáze"), app)
        wait_for("rows of the working list", lambda: working.childCount == 3, app)
        rows = row_names(working)
        expect("rows of the working list", rows, ["kos|ptáček", "pes|hafan", "rock&roll|rokenrol"], app)
        focus_window("Odstranit slovíčka")
        click(working.getChildAtIndex(0))
        wait_for("first row focused after a click",
                 lambda: (lambda f: f is not None and f.name == rows[0])(deepest_focused(dialog)), app)
        xdotool("key", "Down")
        focused = wait_for("second row focused after Down",
                           lambda: (lambda f: f if f is not None and f.name == rows[1] else None)(
                               deepest_focused(dialog)), app)
        expect("role of the focused object", focused.getRole(), pyatspi.ROLE_LIST_ITEM, app)
        expect("selected rows", selected_rows(working), [rows[1]], app)
        print("PASS: rows named, selection and focus follow the keyboard")
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()


if __name__ == "__main__":
    main()
