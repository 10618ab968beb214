# SPDX-License-Identifier: GPL-3.0-or-later
"""A screen reader's walk through every window, sheet, panel, popover and menu of a running
Bramwick, over AT-SPI, opening each as a user does: with real clicks and keys.

At each place it lists the controls a user can act on (buttons, switches, toggles, steppers,
fields, pickers, tabs, menu items, list items that act) that are showing and have no name, and
it checks that each card or chip of a choice says which one is chosen. A popover must be one of
the program's windows (a screen reader walks those, not popups); a menu is reached as a screen
reader reaches one, by the event that says it is showing. The main window must be said to be a
window (a frame). On the way it turns three switches as switch access does, by their Toggle
action: a category of the schedule sheet, the low-space trigger of the settings and the Classic
skin card; the test then finds them in the settings the program saved.

Usage: screen_reader_walk.py <output file>. The home holds an NPM cache, a Downloads folder and
one Flatpak application, "Fixture", with a data folder; a tray (a StatusNotifier watcher) is on
the session bus. It writes one JSON object: the places visited in order, the unnamed controls
found ("place: role (description)"), the switches turned and the problems (a place that could
not be reached, a choice that does not say what is chosen, a switch with no Toggle).
"""

import json
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree

from atspi_kit import application, button, card, click, description, extents, has_state, key, nodes
from atspi_kit import pump, role_and_name, showing, toggle, wait_for

import pyatspi  # after the kit, which waits for the accessibility bus
from gi.repository import Gio, GLib

ACTING = {"push button", "toggle button", "check box", "radio button", "spin button", "text",
          "entry", "password text", "combo box", "menu item", "check menu item",
          "radio menu item", "page tab", "slider", "link"}
SHORT = 10.0  # seconds for a place that may never come (a fault the walk reports)

visited = []
unnamed = []
problems = []
menus = []
toggled = []


def acts(node):
    role = role_and_name(node)[0]
    if role in ACTING:
        return role != "text" or has_state(node, pyatspi.STATE_EDITABLE)
    if role == "list item":
        try:
            return node.queryAction().nActions > 0
        except Exception:
            return False
    return False


def audit(place, root):
    visited.append(place)
    for node in nodes(root):
        if node is not root and not showing(node):
            continue
        role, name = role_and_name(node)
        if acts(node) and not (name or "").strip():
            unnamed.append("%s: %s (%s)" % (place, role, description(node)))


def windows(app):
    return [window for window in app if showing(window)]


def window(app, name, role=None):
    for shown in windows(app):
        if role_and_name(shown)[1] == name and (role is None or role_and_name(shown)[0] == role):
            return shown
    return None


def gone(find):
    return wait_for("it to close", lambda: True if find() is None else None, SHORT, False)


def first(root, test):
    for node in nodes(root):
        if showing(node) and test(node):
            return node
    return None


def named(root, role, name):
    return first(root, lambda node: role_and_name(node) == (role, name))


def on_menu(event):
    if event.type.startswith("object:state-changed:showing") and event.detail1 == 1 and \
            role_and_name(event.source)[0] == "popup menu":
        menus.append(event.source)


def menu_after(place, action):
    """Opens a menu with `action`, walks it and closes it with Escape."""
    del menus[:]
    action()
    menu = wait_for(place, lambda: menus[-1] if menus else None, SHORT, False)
    if menu is None:
        problems.append(place + " did not open")
        return
    audit(place, menu)
    key("Escape")


def choice(root, name):
    return first(root, lambda node: role_and_name(node)[0] in ("push button", "check box",
                                                              "radio button", "toggle button")
                 and role_and_name(node)[1] == name)


def chosen(place, cards, expected):
    """The cards (or chips) of a choice, each checkable, `expected` the one checked."""
    checked = []
    for name, node in cards:
        stateful = role_and_name(node)[0] in ("check box", "radio button", "toggle button")
        if node is None or not (stateful or has_state(node, pyatspi.STATE_CHECKABLE)):
            problems.append("%s: %s is no choice a screen reader hears" % (place, name))
            continue
        if has_state(node, pyatspi.STATE_CHECKED):
            checked.append(name)
    if checked != [expected]:
        problems.append("%s: chosen reads as %s, not %s" % (place, checked, expected))


def turn(place, root, name):
    """Turns a switch (or a card of a choice) by its Toggle action."""
    node = choice(root, name)
    if node is None:
        problems.append("%s: no switch %r" % (place, name))
    elif not toggle(node):
        problems.append("%s: %r offers no Toggle" % (place, name))
    else:
        toggled.append(name)


def popover(app, place, opener, name):
    """Clicks `opener` and walks the popover it opens, which must be one of the windows."""
    click(opener)
    shown = wait_for(place, lambda: window(app, name), SHORT, False)
    if shown is None:
        problems.append(place + " is not among the program's windows")
        key("Escape")
        return
    audit(place, shown)
    key("Escape")
    if gone(lambda: window(app, name)) is None:
        problems.append(place + " did not close at Escape")


def sheet(app, place, name):
    """The sheet that just opened, which a screen reader names by its heading."""
    shown = wait_for(place, lambda: window(app, name, "dialog"), SHORT, False)
    if shown is None:
        shown = wait_for(place, lambda: ([None] + [
            w for w in windows(app) if role_and_name(w)[0] == "dialog"])[-1])
        problems.append("%s is named %r, not %r" % (place, role_and_name(shown)[1], name))
    return shown


def close_sheet(shown, label="Done"):
    click(wait_for(label + " in " + role_and_name(shown)[1], lambda: button(shown, label)))
    gone(lambda: shown if showing(shown) else None)


def activate_tray_icon():
    """What a panel's tray does on a click of the icon: Activate on the item registered."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                          "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", ("org.kde.StatusNotifierWatcher",
                                                "RegisteredStatusNotifierItems")),
                          GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
    items = reply.unpack()[0]
    if not items:
        return False
    service, _, path = items[0].partition("/")
    bus.call_sync(service, "/" + path if path else "/StatusNotifierItem",
                  "org.kde.StatusNotifierItem", "Activate", GLib.Variant("(ii)", (100, 10)),
                  None, Gio.DBusCallFlags.NONE, 5000, None)
    return True


def main_window_places(app, main):
    wait_for("the first scan's end", lambda: button(main, "Clean NPM Cache"))
    audit("main window", main)
    chips = [(role_and_name(chip)[1], chip) for chip in named(main, "filler", "Level filter")]
    chosen("level filter", chips, next((name for name, _ in chips if name.startswith("All")), ""))

    popover(app, "info popover", button(main, "About NPM Cache"), "NPM Cache")
    menu_after("Add Folder menu", lambda: click(button(main, "Add Folder")))
    menu_after("row menu", lambda: click(named(main, "label", "NPM Cache"), "b3c"))

    click(button(main, "Clean NPM Cache"))
    shown = wait_for("the clean's card", lambda: card(app))
    audit("clean card", shown["node"])
    click(button(shown["node"], "Clean"))
    wait_for("the report", lambda: button(main, "Dismiss"))
    audit("main window with a report", main)


def details_places(app, main):
    click(button(main, "Details of Downloads Folder"))
    details = sheet(app, "details sheet", "Downloads Folder")
    audit("details sheet", details)
    menu_after("item menu", lambda: click(named(details, "table cell", "old.zip"), "b3c"))
    close_sheet(details)

    click(button(main, "Uninstall an App"))
    every = sheet(app, "applications sheet", "Unused Applications")
    wait_for("Fixture listed", lambda: named(every, "table cell", "Fixture"))
    audit("applications sheet", every)
    days = first(every, lambda node: role_and_name(node)[0] == "push button" and
                 description(node) == "Click to change the number of days")
    if days is None:
        problems.append("the unused-days number is not in the applications sheet")
    else:
        popover(app, "unused-days editor", days, "Show apps not opened for")
    click(named(every, "table cell", "Fixture"))
    click(wait_for("Uninstall\u2026", lambda: button(every, "Uninstall\u2026")))
    uninstall = sheet(app, "uninstall sheet", "Uninstall Fixture")
    wait_for("a leftover", lambda: first(uninstall,
                                         lambda n: role_and_name(n)[0] == "check box"))
    audit("uninstall sheet", uninstall)
    close_sheet(uninstall, "Cancel")
    close_sheet(every)


def system_sheets(app, main):
    click(button(main, "Maintenance"))
    maintenance = sheet(app, "maintenance sheet", "Maintenance")
    pump(1.0)  # its measuring
    audit("maintenance sheet", maintenance)
    close_sheet(maintenance)

    click(first(main, lambda n: role_and_name(n)[0] == "push button" and
                (role_and_name(n)[1] or "").startswith("Memory")))
    memory = sheet(app, "memory users sheet", "What is using memory")
    audit("memory users sheet", memory)
    close_sheet(memory)

    click(button(main, "Schedule"))
    schedule = sheet(app, "schedule sheet", "Scheduled clean")
    audit("schedule sheet", schedule)
    turn("schedule sheet", schedule, "NPM Cache")
    # Daily, chosen from the picker by the keyboard, shows the time of day.
    click(named(schedule, "combo box", "Clean automatically") or
          first(schedule, lambda n: role_and_name(n)[0] == "combo box"))
    key("Down")
    key("Return")
    wait_for("the time of day", lambda: first(schedule,
                                              lambda n: role_and_name(n)[0] == "spin button"),
             SHORT, False)
    audit("schedule sheet, daily", schedule)
    click(button(schedule, "History\u2026"))
    history = sheet(app, "history sheet", "Cleanup History")
    audit("history sheet", history)
    close_sheet(history)
    close_sheet(schedule)


def settings_places(app, main):
    click(button(main, "Settings"))
    settings = wait_for("the settings window", lambda: window(app, "Bramwick Settings"))
    for tab in ("Cleaning", "General", "Appearance"):
        click(wait_for("the " + tab + " tab", lambda: named(settings, "page tab", tab)))
        audit("settings, " + tab, settings)
        if tab == "Cleaning":
            turn("settings, Cleaning", settings, "Also when free space drops below")
    cards = ("Classic", "Nightfall", "Hibernia Glass")
    chosen("skin cards", [(name, choice(settings, name)) for name in cards], "Nightfall")
    turn("settings, Appearance", settings, "Classic")
    chosen("skin cards, turned", [(name, choice(settings, name)) for name in cards], "Classic")


def panel_places(app, main):
    if not activate_tray_icon():
        problems.append("no tray icon registered")
        return
    panel = wait_for("the tray's panel", lambda: next(iter(
        w for w in windows(app) if button(w, "Open Bramwick")), None))
    audit("tray panel", panel)
    if not skips_taskbar(extents(panel)):
        problems.append("the tray panel has an entry of its own in the taskbar")
    ask = lambda: click(wait_for("Clean All Safe\u2026", lambda: button(panel, "Clean All Safe\u2026")))
    ask()
    wait_for("the panel's question", lambda: button(panel, "Cancel"))
    audit("tray panel, confirming", panel)
    # With the keyboard alone: the question takes it, Return presses its Cancel, Escape takes
    # the question back and then puts the panel away.
    key("Return")
    if gone(lambda: button(panel, "Cancel")) is None:
        problems.append("Return on the panel's focused Cancel did not cancel")
    ask()
    wait_for("the panel's question", lambda: button(panel, "Cancel"))
    key("Escape")
    if gone(lambda: button(panel, "Cancel")) is None:
        problems.append("Escape did not take the panel's question back")
    key("Escape")
    if gone(lambda: panel if showing(panel) else None) is None:
        problems.append("Escape did not put the panel away")


def skips_taskbar(box):
    """Whether the X11 window at `box` (the panel's, found by its place and size) asks the window
    manager to leave it out of the taskbar, as a taskbar reads it (_NET_WM_STATE)."""
    x, y, width, height = box
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        found = re.search(r"^\s*(0x[0-9a-f]+) .*: \(.*\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)",
                          line)
        if not found or (int(found.group(2)), int(found.group(3))) != (width, height):
            continue
        if (int(found.group(4)), int(found.group(5))) != (x, y):
            continue
        state = subprocess.run(["xprop", "-id", found.group(1), "_NET_WM_STATE"],
                               capture_output=True, text=True).stdout
        if "_NET_WM_STATE_SKIP_TASKBAR" in state:
            return True
    return False


def main():
    output = sys.argv[1]
    pyatspi.Registry.registerEventListener(on_menu, "object:state-changed:showing")
    app = wait_for("Bramwick on the accessibility bus", application)
    main_window = wait_for("the main window", lambda: window(app, "Bramwick"))
    if role_and_name(main_window)[0] != "frame":
        problems.append("the main window is a %s, not a frame" % role_and_name(main_window)[0])
    try:
        for places in (main_window_places, details_places, system_sheets, settings_places,
                       panel_places):
            places(app, main_window)
    finally:
        # What was read up to a step that could not be done, too.
        with open(output, "w") as out:
            json.dump({"visited": visited, "unnamed": unnamed, "problems": problems,
                       "toggled": toggled}, out)


main()
