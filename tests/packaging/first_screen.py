"""Starts a Pelumo program the way its desktop entry does and waits, as a screen reader
would see it, for the first screen: the HomeScreen's title and its two buttons showing.
Meanwhile its window must carry WM_CLASS, the class by which desktops match the window to
its desktop entry (StartupWMClass). Writes the shared objects the program then has loaded
to LIBRARIES, one path a line. Then closes the program with SIGTERM and checks that it
ends.

Usage: /usr/bin/python3 first_screen.py PROGRAM WM_CLASS LIBRARIES   (on an accessibility
bus, with DISPLAY). Exits 0 when all of that held within the deadline, 1 otherwise.
"""

import os
import re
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


def window_classes():
    """The (instance, class) pairs of WM_CLASS of every window on the display."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                          check=True).stdout
    return set(re.findall(r'\("([^"]*)" "([^"]*)"\)', tree))


def loaded_libraries(pid):
    """Every shared object mapped into the process: what it linked and what it loaded since
    (Qt's plugins and QML modules)."""
    with open("/proc/%d/maps" % pid, encoding="utf-8") as maps:
        fields = (line.split() for line in maps)
        return sorted({f[5] for f in fields if len(f) >= 6 and ".so" in os.path.basename(f[5])})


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


def run(program, wm_class, libraries_out, home):
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/data",
               XDG_CONFIG_HOME=home + "/config", XDG_CACHE_HOME=home + "/cache",
               QT_QPA_PLATFORM="xcb")
    with open(os.path.join(home, "app.log"), "w+", encoding="utf-8", errors="replace") as log:
        # From a folder of its own, so nothing near the working directory can stand in for
        # what the program should carry or find from its prefix.
        app = subprocess.Popen([program], cwd=home, env=env, stdout=log, stderr=log)
        try:
            seen = wait_for_first_screen(app)
            classes = window_classes()
            if app.poll() is None:
                with open(libraries_out, "w", encoding="utf-8") as out:
                    out.writelines(path + "\n" for path in loaded_libraries(app.pid))
        finally:
            ended = ended_on_sigterm(app)
        matched = any(c == wm_class for _, c in classes)
        if FIRST_SCREEN <= seen and matched and ended:
            print("first screen shown: %s; window class %s" % (
                ", ".join(sorted(FIRST_SCREEN)), wm_class))
            return 0
        if not ended:
            print("the program did not end on SIGTERM")
        elif FIRST_SCREEN <= seen:
            print("no window of class %s; the windows: %s" % (wm_class, sorted(classes)))
        else:
            print("the first screen did not show (exit %s); showing: %s" % (
                app.returncode, ", ".join(sorted(seen)) or "nothing"))
        log.seek(0)
        print("the program printed:\n" + log.read()[-4000:])
        return 1


with tempfile.TemporaryDirectory(prefix="pelumo-home-") as folder:
    status = run(sys.argv[1], sys.argv[2], sys.argv[3], folder)
sys.exit(status)
