"""The run options' tree options and the frame's tree highlighter (the "BB
tree" tab's combo "When paused, highlight nodes branching on"): in Build >
Options..., ticking "Enable node highlighting" enables the combo at once,
unticking it disables it again, and unticking "Draw tree" clears the
highlighting box and disables the combo; a dialog opened with "Draw tree"
off keeps it disabled."""
import os
import shutil
import time

from gui_progress import ints
from gui_run import start
from gui_run_params import open_run_options
from qen_driver import check, main, quit_cleanly, scratch


def box(s, key):
    """x y w h ticked enabled"""
    return ints(s, key)


def combo_enabled(s):
    return ints(s, "bbhighlighter")[4] == 1


def click_box(q, key, what, pred):
    """Clicks the dialog's check box until the state shows what was asked (a
    click lost on a loaded display is made again)."""
    for _ in range(4):
        x, y, w, h = box(q.state(), key)[:4]
        q.click(x + min(8, w // 2), y + h // 2)
        end = time.time() + 5
        while time.time() < end:
            s = q.state()
            if pred(s):
                return s
            time.sleep(0.2)
    check(False, "no " + what + ": " + q.state().get(key, "") + " / " + q.state().get("bbhighlighter", ""))


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), path)
    q = start(exe, artifacts, config, path, "options_highlighter", started)
    s = q.wait("the highlighter's state", lambda s: "bbhighlighter" in s)
    check(not combo_enabled(s), "no highlighter before a search: " + s["bbhighlighter"])

    s = open_run_options(q)
    s = q.wait("the tree boxes", lambda s: "runoptionsdrawtree" in s and "runoptionshighlight" in s)
    if box(s, "runoptionsdrawtree")[4] == 0:
        s = click_box(q, "runoptionsdrawtree", "Draw tree ticked", lambda s: box(s, "runoptionsdrawtree")[4] == 1
                      and box(s, "runoptionshighlight")[5] == 1)
    if box(s, "runoptionshighlight")[4] == 1:
        s = click_box(q, "runoptionshighlight", "node highlighting off",
                      lambda s: box(s, "runoptionshighlight")[4] == 0 and not combo_enabled(s))
    s = click_box(q, "runoptionshighlight", "the combo enabled by the highlighting box",
                  lambda s: box(s, "runoptionshighlight")[4] == 1 and combo_enabled(s))
    q.shot("highlighting-on")
    s = click_box(q, "runoptionshighlight", "the combo disabled again",
                  lambda s: box(s, "runoptionshighlight")[4] == 0 and not combo_enabled(s))
    s = click_box(q, "runoptionshighlight", "the combo enabled once more",
                  lambda s: box(s, "runoptionshighlight")[4] == 1 and combo_enabled(s))
    s = click_box(q, "runoptionsdrawtree", "the tree off: highlighting cleared, the combo disabled",
                  lambda s: box(s, "runoptionsdrawtree")[4] == 0 and box(s, "runoptionshighlight")[4] == 0
                  and box(s, "runoptionshighlight")[5] == 0 and not combo_enabled(s))
    q.shot("tree-off")
    # OK keeps "Draw tree" off; the next opening leaves the combo disabled
    q.key("Return")
    q.wait("the dialog closed", lambda s: "Run options|" not in s["dialogs"])
    s = open_run_options(q)
    s = q.wait("the tree boxes", lambda s: "runoptionsdrawtree" in s)
    check(box(s, "runoptionsdrawtree")[4] == 0 and not combo_enabled(s),
          "opened with the tree off, the combo stays disabled: %s / %s" % (s["runoptionsdrawtree"], s["bbhighlighter"]))
    q.key("Escape")
    q.wait("the dialog closed", lambda s: "Run options|" not in s["dialogs"])
    quit_cleanly(q, "options_highlighter")


if __name__ == "__main__":
    main(body)
