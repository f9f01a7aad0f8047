"""F1 in Build > Options...: the help text of the control that has the
focus in a pop-up at the mouse pointer. The parameters field is clicked and
F1 pressed; Tab then takes the focus to "Draw tree" and F1 shows that box's
text. A click on the pop-up closes it; Escape then closes the dialog."""
import os
import shutil
import subprocess

from gui_run import start
from gui_run_params import open_run_options
from qen_driver import check, main, move_pointer, quit_cleanly, scratch

DIALOG = "^Run options$"

# how the focus gets to the control, the start of its help text
CASES = [
    ("click the parameters field", "Type the new values for parameters."),
    ("Tab", "Construct and display the evolution of the branch and bound tree"),
]


def help_state(s):
    """(shown, x, y, text) of the dialog's help pop-up"""
    head, _, text = s["runoptionshelp"].partition("|")
    shown, x, y = (int(v) for v in head.split())
    return shown, x, y, text


def pointer():
    out = subprocess.run(["xdotool", "getmouselocation", "--shell"], stdout=subprocess.PIPE,
                         timeout=30).stdout.decode()
    v = dict(line.split("=", 1) for line in out.split())
    return int(v["X"]), int(v["Y"])


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), path)
    q = start(exe, artifacts, config, path, "options_help", started)
    s = open_run_options(q)
    x, y, w, h = [int(v) for v in s["runoptionsparams"].split("|")[0].split()]
    for how, text in CASES:
        if how.startswith("click"):
            q.click(x + w // 2, y + h // 2)
        else:
            q.focus(DIALOG)
            q.key(how)
        # the pointer rests beside the field, where the pop-up is to appear
        move_pointer(x + w // 3, y + h + 30)
        px, py = pointer()
        s = q.press_until(DIALOG, "F1", "the help of the control reached by " + how,
                          lambda s: help_state(s)[0] == 1 and help_state(s)[3].startswith(text))
        shown, tx, ty, _ = help_state(s)
        check(abs(tx - px) <= 40 and abs(ty - py) <= 40,
              "the help pop-up at the pointer (%d, %d): it is at (%d, %d)" % (px, py, tx, ty))
        q.shot("help-" + how.split()[-1])
        # a click on the pop-up closes it, not the dialog
        q.click(tx + 10, ty + 10)
        q.wait("the pop-up closed", lambda s: help_state(s)[0] == 0 and "Run options|" in s["dialogs"])
    q.press_until(DIALOG, "Escape", "the dialog closed", lambda s: "Run options|" not in s["dialogs"])
    quit_cleanly(q, "options_help")


if __name__ == "__main__":
    main(body)
