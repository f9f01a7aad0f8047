"""The editor's right-click menu is never hidden by the hover pop-up: after
F7 on the transport example, a right-click on PLANTS opens the menu with
"Set Breakpoint"; the pop-up the mouse resting on the word had shown goes,
and while the mouse rests there no pop-up appears over the menu. Once the menu is closed, the mouse resting on the word shows its
pop-up again, and moving away closes it."""
import os
import shutil
import time

from gui_run import start
from gui_run_control import debug_key, line_y
from qen_driver import FRAME, Failure, check, main, menu_at, quit_cleanly, rect, scratch

PLANTS_LINE = 19     # '    PLANTS = {"Aalen", "Borken", "Celle"}' (0-based)


def word_point(q):
    """The screen point inside PLANTS, found by putting the caret there."""
    q.focus(FRAME, small=False)
    x, y = line_y(q.state(), PLANTS_LINE)
    q.click(x + 300, y)
    q.wait("the caret on the line", lambda s: s["caret"].split()[0] == str(PLANTS_LINE))
    q.key("Home")     # before the line's first word
    q.key("Right", "Right")
    s = q.wait("the caret inside PLANTS", lambda s: s["caret"] == "%d 6" % PLANTS_LINE)
    cx, cy, h = [int(v) for v in s["caretpoint"].split()]
    return cx, cy + h // 2


def hover(q, x, y, away):
    """The mouse away, then resting on the word until its pop-up shows (a
    loaded display can lose the resting: tried again)."""
    for _ in range(3):
        q.sh_mouse(*away)
        q.wait("no pop-up", lambda s: s["hovertip"] == "")
        q.sh_mouse(x, y)
        try:
            return q.wait("the pop-up on PLANTS", lambda s: s["hovertip"].startswith("PLANTS"), timeout=8)
        except Failure:
            if q.proc.poll() is not None:
                raise
    return q.wait("the pop-up on PLANTS", lambda s: s["hovertip"].startswith("PLANTS"), timeout=1)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), path)
    q = start(exe, artifacts, config, path, "hover", started)
    debug_key(q, "F7", "the compile", lambda s: "compiled successfully" in s["build"])
    x, y = word_point(q)
    away = rect(q.state(), "editor")
    away = (away[0] + away[2] - 40, away[1] + away[3] - 40)

    # the mouse rests on the word: its pop-up shows; then the right-click
    hover(q, x, y, away)
    q.shot("hover-before-menu")
    s = menu_at(q, x, y, "the right-click menu")
    check("Set Breakpoint" in s["menu"].split("|"), "the menu offers Set Breakpoint: " + s["menu"])
    # while the menu is open and the mouse rests there, no pop-up covers it
    # (the one shown before goes, none comes back)
    time.sleep(0.3)
    end = time.time() + 2.5
    while time.time() < end:
        s = q.state()
        if s.get("hovertip", ""):
            q.shot("popup-over-menu")
            q.key("Escape")
            raise Failure("the hover pop-up over the right-click menu: %r at %s" % (s["hovertip"], s["hoverrect"]))
        time.sleep(0.1)
    q.shot("menu-alone")
    q.key("Escape")
    q.wait("the menu closed", lambda s: s["menu"] == "")

    # the hover pop-up itself still works
    hover(q, x, y, away)
    q.shot("hover-after-menu")
    q.move_until("the pop-up closed", lambda s: s["hovertip"] == "", [away, (away[0] + 2, away[1])])
    quit_cleanly(q, "hover and menu")


if __name__ == "__main__":
    main(body)
