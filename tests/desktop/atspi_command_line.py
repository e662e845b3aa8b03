#!/usr/bin/env python3
"""Starts the program with a word, as `vuvedida WORD` from a terminal, and reads back over AT-SPI what
a person sees: the word completed in the left pane with its translation beside it. Then
`vuvedida --reverse WORD` in the same folder hands its word to the running copy, which shows it in the
right pane, and ends.

    atspi_command_line.py PROGRAM FOLDER

FOLDER holds the dictionary files kos|ptáček, pes|hafan, rock&roll|rokenrol.
"""
import os
import subprocess
import sys

import pyatspi

import atspi_list_rows as atspi


def edit_text(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def main():
    program, folder = sys.argv[1], sys.argv[2]
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                       LC_ALL="C.UTF-8")
    process = atspi.program_process = subprocess.Popen([program, "pe"], cwd=folder, env=environment)
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        app = atspi.wait_for("program on the accessibility bus",
                             lambda: next((a for a in desktop if a is not None
                                           and a.get_process_id() == process.pid), None))
        window = atspi.wait_for("main window", lambda: atspi.find(app, pyatspi.ROLE_FRAME, atspi.TITLE), app)
        left = atspi.wait_for("edit of the Czech pane",
                              lambda: atspi.find(window, pyatspi.ROLE_TEXT, "Česko - Rudlecký"), app)
        atspi.wait_for("\"pe\" completed to \"pes\"", lambda: edit_text(left) == "pes", app)
        atspi.wait_for("the translation \"hafan\"", lambda: atspi.find(window, pyatspi.ROLE_LABEL, "hafan"), app)

        second = subprocess.run([program, "--reverse", "ptá"], cwd=folder, env=environment,
                                timeout=atspi.STEP_DEADLINE, capture_output=True, text=True)
        atspi.expect("exit code of the second start", second.returncode, 0, app)
        right = atspi.wait_for("edit of the Rudlec pane",
                               lambda: atspi.find(window, pyatspi.ROLE_TEXT, "Rudlecko - Český"), app)
        atspi.wait_for("\"ptá\" completed to \"ptáček\" in the running copy",
                       lambda: edit_text(right) == "ptáček", app)
        atspi.wait_for("the translation \"kos\"", lambda: atspi.find(window, pyatspi.ROLE_LABEL, "kos"), app)
        atspi.expect("the first start is still running", process.poll(), None, app)
        print("PASS: the word of a start is shown, and a second start hands its word over")
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()


if __name__ == "__main__":
    main()
