"""Starts a Pelumo program the way its desktop entry does and waits, as a screen reader
would see it, for the first screen: the HomeScreen's title and its two buttons showing.
Then closes the program with SIGTERM and checks that it ends.

Usage: /usr/bin/python3 first_screen.py PROGRAM   (on an accessibility bus, with DISPLAY)
Exits 0 when the HomeScreen showed within the deadline, 1 otherwise.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

# Nothing written into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "view"))
from atspi_tree import application, pyatspi, walk  # noqa: E402

FIRST_SCREEN = {"txt_homeTitle", "btn_homeLogin", "btn_homeSignup"}
DEADLINE_S = 60


def showing_names(root):
    names = set()
    for node in walk(root):
        try:
            if node.getState().contains(pyatspi.STATE_SHOWING) and node.name:
                names.add(node.name)
        except Exception:  # noqa: BLE001 - items vanish while the screen is built
            continue
    return names


def wait_for_first_screen(app):
    """The names showing when the first screen was found, or the last seen at the deadline."""
    seen = set()
    deadline = time.monotonic() + DEADLINE_S
    while time.monotonic() < deadline and app.poll() is None:
        root = application(app.pid)
        if root is not None:
            seen = showing_names(root)
            if FIRST_SCREEN <= seen:
                break
        time.sleep(0.05)
    return seen


def ended_on_sigterm(app):
    if app.poll() is not None:
        return True
    app.send_signal(signal.SIGTERM)
    try:
        app.wait(timeout=20)
        return True
    except subprocess.TimeoutExpired:
        app.kill()
        app.wait()
        return False


def run(program, home):
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/data",
               XDG_CONFIG_HOME=home + "/config", XDG_CACHE_HOME=home + "/cache",
               QT_QPA_PLATFORM="xcb")
    with open(os.path.join(home, "app.log"), "w+", encoding="utf-8", errors="replace") as log:
        # From a folder of its own, so nothing near the working directory can stand in for
        # what the program should carry or find from its prefix.
        app = subprocess.Popen([program], cwd=home, env=env, stdout=log, stderr=log)
        try:
            seen = wait_for_first_screen(app)
        finally:
            ended = ended_on_sigterm(app)
        if FIRST_SCREEN <= seen and ended:
            print("first screen shown: %s" % ", ".join(sorted(FIRST_SCREEN)))
            return 0
        if not ended:
            print("the program did not end on SIGTERM")
        else:
            print("the first screen did not show (exit %s); showing: %s" % (
                app.returncode, ", ".join(sorted(seen)) or "nothing"))
        log.seek(0)
        print("the program printed:\n" + log.read()[-4000:])
        return 1


with tempfile.TemporaryDirectory(prefix="pelumo-home-") as folder:
    status = run(sys.argv[1], folder)
sys.exit(status)
