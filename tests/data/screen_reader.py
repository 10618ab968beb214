# SPDX-License-Identifier: GPL-3.0-or-later
"""A screen reader's walk through the main window of a running Bramwick, over AT-SPI.

It finds the program on the accessibility bus, waits until the row of the category named on the
command line can be cleaned, presses its Clean button, reads the card that opens by the names
of its parts, presses Cancel and sees the card go. Then it opens the Details of the second
category named, selects every item, asks to move them and cancels the folder dialog. It prints
one JSON object of what it read; a step that cannot be done prints {"error": ...} and ends with
status 1.
"""

import json
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
import time

from atspi_kit import LIMIT, application, button, card, press, wait_for, window_named


def main():
    category, details = sys.argv[1], sys.argv[2]
    app = wait_for("Bramwick on the accessibility bus", application)
    clean = wait_for("Clean " + category + " that can be pressed",
                     lambda: button(app, "Clean " + category))
    press(clean)
    shown = wait_for("card", lambda: card(app))
    read = {"title": shown["title"], "message": shown["message"], "buttons": shown["buttons"],
            "cardName": shown["said"]}
    press(wait_for("Cancel on the card", lambda: button(shown["node"], "Cancel")))
    end = time.time() + LIMIT
    while card(app) is not None and time.time() < end:
        time.sleep(0.2)
    read["cardGone"] = card(app) is None

    press(wait_for("Details of " + details, lambda: button(app, "Details of " + details)))
    press(wait_for("Select All", lambda: button(app, "Select All")))
    press(wait_for("Move to\u2026", lambda: button(app, "Move to\u2026")))
    chooser = wait_for("the folder dialog", lambda: window_named(
        app, "Items are copied here, then removed from this computer."))
    press(wait_for("Cancel in the folder dialog", lambda: button(chooser, "Cancel")))
    end = time.time() + LIMIT
    while window_named(app, "Items are copied here, then removed from this computer.") \
            is not None and time.time() < end:
        time.sleep(0.2)
    read["dialogGone"] = window_named(
        app, "Items are copied here, then removed from this computer.") is None
    print(json.dumps(read))


main()
