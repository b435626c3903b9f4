"""Reads one application's accessibility tree over AT-SPI the way a screen reader does,
over and over, until its standard input closes. Prints a line whenever the set of
focused items changes ("focused NAME ROLE STATE,STATE"), a line whenever the names of
the items showing change ("showing NAME NAME ..."), a line for every item whose
name, description or text holds SECRET ("leak NAME ROLE"), a line after each complete walk
("walk N") and at the end the number of walks ("walks N").

Usage: /usr/bin/python3 a11y_watch.py PID SECRET
"""

import os
import select
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402

MAX_NODES = 5000


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        try:
            if a is not None and a.get_process_id() == pid:
                return a
        except Exception:  # noqa: BLE001 - an application may leave the bus mid-walk
            pass
    return None


def texts_of(node):
    yield node.name or ""
    yield node.description or ""
    try:
        yield node.queryText().getText(0, -1) or ""
    except Exception:  # noqa: BLE001 - most items have no text interface
        pass


def walk(root):
    queue, seen = [root], 0
    while queue and seen < MAX_NODES:
        node = queue.pop(0)
        seen += 1
        try:
            node.clear_cache()
            n = node.childCount
        except Exception:  # noqa: BLE001 - items vanish while the screen changes
            continue
        yield node
        for i in range(n):
            try:
                child = node.getChildAtIndex(i)
            except Exception:  # noqa: BLE001
                child = None
            if child is not None:
                queue.append(child)


def stdin_closed():
    ready, _, _ = select.select([sys.stdin], [], [], 0)
    return bool(ready) and not os.read(sys.stdin.fileno(), 4096)


def main():
    pid, secret = int(sys.argv[1]), sys.argv[2]
    walks, focused, showing, leaked = 0, None, None, set()
    while not stdin_closed():
        root = application(pid)
        if root is None:
            time.sleep(0.02)
            continue
        now, shown = [], []
        for node in walk(root):
            try:
                states = node.getState()
                name = node.name or ""
                role = node.getRoleName().replace(" ", "-")
                if name and states.contains(pyatspi.STATE_SHOWING):
                    shown.append(name)
                if states.contains(pyatspi.STATE_FOCUSED):
                    now.append("%s %s %s" % (name or "-", role, ",".join(
                        sorted(pyatspi.stateToString(s) for s in states.getStates()))))
                if any(secret in t for t in texts_of(node)) and node not in leaked:
                    leaked.add(node)
                    print("leak %s %s" % (name or "-", role), flush=True)
            except Exception:  # noqa: BLE001
                continue
        if shown != showing:
            showing = shown
            print("showing %s" % " ".join(shown), flush=True)
        if now != focused:
            focused = now
            print("focused %s" % (" | ".join(now) if now else "-"), flush=True)
        walks += 1
        print("walk %d" % walks, flush=True)
    print("walks %d" % walks, flush=True)


try:
    main()
except BrokenPipeError:  # the application went away: nobody reads the lines any more
    pass
