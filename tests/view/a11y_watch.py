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

# Nothing written into the source tree.
sys.dont_write_bytecode = True
from atspi_tree import application, pyatspi, walk  # noqa: E402


def texts_of(node):
    yield node.name or ""
    yield node.description or ""
    try:
        yield node.queryText().getText(0, -1) or ""
    except Exception:  # noqa: BLE001 - most items have no text interface
        pass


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
