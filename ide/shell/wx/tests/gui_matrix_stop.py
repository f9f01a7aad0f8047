"""Pause and Stop of a matrix optimisation started with no document open,
as a user meets them: the facility problem's LP file optimised from the
Optimizer menu has Pause and Stop on the execution toolbar while it runs;
Pause holds the search and is shown pressed, and checked in the Build
menu, until it is pressed again. Stop asks first with the stop dialog:
"Apply these Optimizer control parameters ..." with MIPRELSTOP=0.5 ends the
search within a few hundred nodes, reported as the applied setting; on a
second run the dialog's Stop says "Attempting to stop the Optimizer.
Please wait..." before the interruption, and the run ends."""
import os
import re
import time

from gui_matrix_run import start_file
from gui_progress import ints, model_text
from gui_run_control import retry
from gui_stop_controls import FACILITY
from qen_driver import FRAME, Qen, check, main, quit_cleanly, scratch, sh

STOP, APPLY = 1461, 1463
SETTING = "MIPRELSTOP=0.5"
REPORT = "-->Applying double control settings: MIPRELSTOP=0.5(was 0.0001)"


def facility_lp(exe, source, work):
    """The facility problem (a search of several thousand nodes) as an LP file."""
    model = os.path.join(work, "facility.vrl")
    with open(model, "w") as f:
        f.write(model_text(source, FACILITY))
    lp = os.path.join(work, "facility.lp")
    sh(os.path.join(os.path.dirname(exe), "vorla"), model, "LPFILE=" + lp, "SOLVE=false", timeout=120)
    check(os.path.exists(lp), "vorla wrote the LP file")
    return lp


def searching(q, least=100):
    return q.wait("the search with nodes", lambda s: s.get("matrix", "").endswith(" 1")
                  and ints(s, "tree")[0] > least, timeout=120)


def tool(s, key):
    x, y = ints(s, key)
    check(x >= 0, "the execution toolbar has its %s button: %s" % (key, s[key]))
    return x, y


def pause_state(s):
    """(enabled, pressed, menu checked, stop enabled) of Pause and Stop."""
    return [v == "1" for v in s.get("pausestate", "0 0 0 0").split()]


def pause_and_go_on(q):
    """The Pause button holds the search and is shown pressed, Build > Pause
    checked; pressed again the search goes on."""
    s = q.state()
    px, py = tool(s, "pausetool")
    tool(s, "stoptool")
    enabled, _, _, stop_enabled = pause_state(s)
    check(enabled and stop_enabled, "Pause and Stop are enabled while the matrix runs: %s" % s.get("pausestate"))
    q.shot("run-tools")
    s = retry(q, "the run paused", lambda: q.click(px, py), lambda s: s["run"].split()[3] == "1")
    time.sleep(1.5)
    held = ints(q.state(), "tree")[0]
    time.sleep(2.0)
    s = q.state()
    check(ints(s, "tree")[0] == held, "the search holds while paused: %d nodes, then %s" % (held, s["tree"]))
    check(pause_state(s)[1], "the Pause button is shown pressed while paused: %s" % s.get("pausestate"))
    q.shot("pause-pressed")
    q.focus(FRAME, small=False)
    q.key("alt+b")
    s = q.wait("Build > Pause checked", lambda s: pause_state(s)[2])
    q.shot("pause-checked")
    q.key("Escape")
    s = retry(q, "the run going on", lambda: q.click(px, py), lambda s: s["run"].split()[3] == "0")
    q.wait("the search going on", lambda s: ints(s, "tree")[0] > held)
    check(not pause_state(q.state())[1], "the Pause button is released: %s" % q.state().get("pausestate"))


def stop_dialog(q, act):
    """Stop by act: the stop dialog's controls and their places."""
    s = retry(q, "the stop dialog", act, lambda s: s.get("stopdialog", "") != "")
    return {int(p.split(":")[0]): p.split(":")[1] for p in s["stopdialog"].split()[2:]}


def apply_relstop(q, sx, sy):
    """Stop, the apply choice, MIPRELSTOP typed and OK: the tree at OK."""
    ctl = stop_dialog(q, lambda: q.click(sx, sy))
    x, y = [int(v) for v in ctl[APPLY].split(",")]
    retry(q, "apply chosen", lambda: q.click(x, y), lambda s: s.get("stopdialog", "").startswith("%d 1" % APPLY))
    ex, ey, ew, eh, okx, oky = [int(v) for v in q.state()["stopeditor"].split("|")[0].split()]

    def typed():
        q.click(ex + ew // 2, ey + eh // 2)
        q.key("ctrl+a", "BackSpace")
        q.type(SETTING)
    retry(q, "the setting typed", typed, lambda s: s.get("stopeditor", "").split("|", 1)[-1].strip() == SETTING)
    q.shot("apply-relstop")
    at_ok = ints(q.state(), "tree")[0]
    q.click(okx, oky)
    q.wait("the dialog closed", lambda s: s.get("stopdialog", "") == "")
    return at_ok


def ended(q, what):
    return q.wait(what, lambda s: s.get("matrix", "").endswith(" 0") and s.get("stopdialog", "") == "", timeout=120)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    lp = facility_lp(exe, source, work)
    q = Qen(exe, artifacts, config, [], name="matrix_stop")
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1") and s["docs"] == "0")

    start_file(q, lp)
    searching(q)
    pause_and_go_on(q)
    sx, sy = tool(q.state(), "stoptool")
    at_ok = apply_relstop(q, sx, sy)
    s = ended(q, "the search ended by MIPRELSTOP")
    q.shot("relstop-ended")
    build = s["build"].split("|")
    check(REPORT in build, "the applied setting reported: %r" % build)
    nodes = ints(s, "tree")[0]
    check(nodes <= at_ok + 300, "MIPRELSTOP ended the search soon after OK: %d nodes, %d at OK" % (nodes, at_ok))

    # the dialog's Stop on a second run
    start_file(q, lp)
    searching(q, 20)
    ctl = stop_dialog(q, lambda: (q.focus(FRAME, small=False), q.key("alt+b"), q.key("s")))
    # the dialog offers the last choice again: "Ask Vorla/Optimizer to stop" chosen
    x, y = [int(v) for v in ctl[STOP].split(",")]
    retry(q, "stop chosen", lambda: q.click(x, y), lambda s: s.get("stopdialog", "").startswith("%d " % STOP))
    q.shot("stop-dialog")
    q.key("Return")
    s = ended(q, "the search stopped")
    q.shot("stopped")
    lines = [p.split(":", 2)[2] for p in s["outown"].split("|") if p.count(":") >= 2]
    check("Attempting to stop the Optimizer. Please wait..." in lines, "the stop announced: %r" % lines)
    ask = lines.index("Attempting to stop the Optimizer. Please wait...")
    check("QEN: Execution interrupted" in lines[ask:], "the interruption after it: %r" % lines)
    quit_cleanly(q, "qen after the stopped matrix runs")


if __name__ == "__main__":
    main(body)
