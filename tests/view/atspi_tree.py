"""What the test scripts share for reading an application's accessibility tree over AT-SPI,
the way a screen reader does: finding the application by its process id, and walking its
items breadth first.
"""

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402,F401 - the scripts take the module from here, once required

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
