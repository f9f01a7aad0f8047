"""The context help's pop-up (F1) never traps the keys or the mouse, in
each place that shows it: Build > Options..., the matrix optimisation's
dialog and the run pane's output. In a dialog, Escape closes the pop-up
and leaves the dialog open and in front; a second Escape, with nothing
focused again in between, closes the dialog; a click beside the pop-up
closes it and the dialog stays in front. In the output, with the pop-up up,
Alt+F opens the File menu at once."""
import os
import shutil
import time

from gui_run import start
from gui_run_control import build_menu, retry
from qen_driver import FRAME, check, main, move_pointer, quit_cleanly, scratch

# the dialog's title, how it opens, the state key of the field F1 is asked
# in (x y w h first), whether the dialog shows its help pop-up
DIALOGS = [
    ("Run options", lambda q: build_menu(q, "o"), "runoptionsparams",
     lambda s: s.get("runoptionshelp", "0").startswith("1")),
    ("Optimize a matrix from a file", lambda q: (q.focus(FRAME, small=False), q.key("alt+o", "m")), "mxfile",
     lambda s: s.get("mxhelpopen") == "1"),
]


def popup_shown(s):
    return s.get("textpopup", "") != ""


def field(s, key):
    return [int(v) for v in s[key].split("|")[0].split()[:4]]


def patch(q, png, x, y):
    """A few pixels of a screenshot, to tell the dialog from what is behind it."""
    return q.pixels(png, x, y, 6, 1)


def help_up(q, title, key, x, y, w, h, shown):
    """The field clicked, the pointer beside it and F1: the pop-up shown."""
    q.click(x + w // 2, y + h // 2)
    move_pointer(x + w // 3, y + h + 30)
    return q.press_until("^%s$" % title, "F1", "the help of " + key, shown)


def dialog_case(q, title, open_dialog, key, shown):
    s = retry(q, "the dialog " + title, lambda: open_dialog(q), lambda s: title + "|" in s["dialogs"] and key in s,
              timeout=15)
    q.focus("^%s$" % title)
    x, y, w, h = field(q.state(), key)
    q.shot(title.split()[0] + "-open")
    help_up(q, title, key, x, y, w, h, shown)
    # a patch of the dialog's own face beside the field, left of the pop-up,
    # taken once the dialog has handled a click and F1 (on a loaded machine
    # a shot right after it opened can still show what was behind it)
    face = patch(q, q.shot(title.split()[0] + "-help"), x + 2, y - 6)
    q.key("Escape")
    s = q.wait("Escape closed the pop-up", lambda s: not shown(s))
    time.sleep(0.5)
    check(title + "|" in q.state()["dialogs"], "Escape on the pop-up left the dialog open: %s" % s["dialogs"])
    # again, closed by a click on the dialog beside it
    help_up(q, title, key, x, y, w, h, shown)
    q.click(x + 2, y - 6)
    q.wait("the click closed the pop-up", lambda s: not shown(s))
    time.sleep(0.5)
    after = q.shot(title.split()[0] + "-after-click")
    check(title + "|" in q.state()["dialogs"], "the click left the dialog open")
    check(patch(q, after, x + 2, y - 6) == face, "the dialog stays in front of the frame: %s, before %s"
          % (patch(q, after, x + 2, y - 6), face))
    # the dialog kept the keys: Escape closes it, nothing focused in between
    help_up(q, title, key, x, y, w, h, shown)
    q.key("Escape")
    q.wait("Escape closed the pop-up", lambda s: not shown(s))
    q.key("Escape")
    q.wait("the second Escape closed the dialog", lambda s: title + "|" not in s["dialogs"])


def output_case(q):
    """F1 in the run pane's output, then Alt+F: the File menu opens."""
    s = q.state()
    ox, oy, ow, oh = [int(v) for v in s["output"].split()[:4]]
    q.click(ox + ow // 2, oy + oh // 2)
    move_pointer(ox + ow // 3, oy + oh // 3)
    q.press_until(FRAME, "F1", "the output's help", popup_shown, small=False)
    q.shot("output-help")
    q.key("alt+f")
    s = q.wait("Alt+F opened the File menu", lambda s: s.get("menuopen") == "1")
    check(not popup_shown(s), "the menu key closed the pop-up")
    q.shot("output-file-menu")
    q.key("Escape")
    q.wait("the menu closed", lambda s: s.get("menuopen") == "0")


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), path)
    q = start(exe, artifacts, config, path, "help_popups", started)
    for title, open_dialog, key, shown in DIALOGS:
        dialog_case(q, title, open_dialog, key, shown)
    output_case(q)
    quit_cleanly(q, "help_popups")


if __name__ == "__main__":
    main(body)
