# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen-reader client does with a running Bramwick over AT-SPI: find it on the
accessibility bus, walk what it shows, and press, click and type as a user does. Clicks, wheel
turns and keys are real input events, sent through the accessibility registry (XTest); a press
through a control's own action is there for the older walk that asks for it.
"""

import json
import sys
import time

from gi.repository import Gio, GLib


def wait_for_accessibility_bus(limit=30.0):
    """The desktop's launcher takes a moment to offer the accessibility bus, and pyatspi gives
    up at once when it is not offered yet."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    end = time.time() + limit
    while time.time() < end:
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "NameHasOwner",
                              GLib.Variant("(s)", ("org.a11y.Bus",)), GLib.VariantType("(b)"),
                              Gio.DBusCallFlags.NONE, 1000, None)
        if reply.unpack()[0]:
            return
        time.sleep(0.1)


wait_for_accessibility_bus()
import pyatspi  # noqa: E402 (only once the bus is there)

LIMIT = 60.0  # seconds for any one thing to appear


def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        try:
            stack.extend(reversed([child for child in node]))
        except Exception:
            pass


def has_state(node, state):
    try:
        return node.getState().contains(state)
    except Exception:
        return False


def showing(node):
    return has_state(node, pyatspi.STATE_SHOWING)


def sensitive(node):
    return has_state(node, pyatspi.STATE_SENSITIVE)


def role_and_name(node):
    try:
        return node.getRoleName(), node.name
    except Exception:
        return None, None


def description(node):
    try:
        return node.description or ""
    except Exception:
        return ""


def pump(seconds=0.0):
    """Lets the listeners of the accessibility events run for a while."""
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.time() >= end:
            return
        time.sleep(0.02)


def wait_for(what, find, limit=LIMIT, required=True):
    end = time.time() + limit
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        pump(0.2)
    if required:
        fail("no " + what)
    return None


def fail(why):
    print(json.dumps({"error": why}))
    sys.exit(1)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and role_and_name(app)[1] == "Bramwick":
            return app
    return None


def button(root, name, enabled=True):
    for node in nodes(root):
        if role_and_name(node) == ("push button", name) and showing(node):
            if not enabled or sensitive(node):
                return node
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "Press":
            action.doAction(i)
            return
    action.doAction(0)


def toggle(node):
    """What switch access and voice control do to a switch: its Toggle action, which is no
    click. False when the node offers none."""
    try:
        action = node.queryAction()
    except Exception:
        return False
    for i in range(action.nActions):
        if action.getName(i).lower() == "toggle":
            action.doAction(i)
            pump(0.3)
            return True
    return False


def card(app):
    """The card: a frame whose children are its title, its message and its two buttons."""
    for node in nodes(app):
        if role_and_name(node)[0] != "frame" or not showing(node):
            continue
        children = [role_and_name(child) for child in node]
        labels = [name for role, name in children if role == "label" and name]
        buttons = [name for role, name in children if role == "push button"]
        if "Cancel" in buttons and labels:
            return {"title": labels[0], "message": labels[1] if len(labels) > 1 else "",
                    "buttons": buttons, "node": node, "said": role_and_name(node)[1]}
    return None


def window_named(app, name):
    for window in app:
        if role_and_name(window)[1] == name:
            return window
    return None


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def window_of(node):
    """The top-level window a node is in: the ancestor whose parent is the application."""
    while node is not None:
        parent = node.parent
        if parent is None or role_and_name(parent)[0] == "application":
            return node
        node = parent
    return None


def reveal(node):
    """Turns the mouse wheel over its window until the node lies inside it, as a user scrolls
    to what they want to click."""
    window = window_of(node)
    if window is None:
        return
    wx, wy, ww, wh = extents(window)
    for _ in range(60):
        x, y, w, h = extents(node)
        middle = y + h // 2
        if wy + 8 <= middle <= wy + wh - 8:
            return
        wheel = "b5c" if middle > wy + wh - 8 else "b4c"
        pyatspi.Registry.generateMouseEvent(min(max(x + w // 2, wx + 8), wx + ww - 8),
                                            wy + wh - 60, wheel)
        pump(0.05)


def click(node, button_name="b1c"):
    reveal(node)
    x, y, w, h = extents(node)
    pyatspi.Registry.generateMouseEvent(x + w // 2, y + h // 2, button_name)
    pump(0.3)


KEYS = {"Escape": 0xff1b, "Return": 0xff0d, "Down": 0xff54, "Up": 0xff52, "Tab": 0xff09}


def key(name):
    pyatspi.Registry.generateKeyboardEvent(KEYS[name], None, pyatspi.KEY_SYM)
    pump(0.3)
