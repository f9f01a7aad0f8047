"""Optimising a matrix file from the Optimizer menu: the dialog takes the
path of afiro.mps typed into its file field, Start runs it, and the run
pane shows the "Matrix" tab over afiro's 32 columns; then an infeasible LP
of our own goes through "Repair infeasible problem..." and the build list
reports the repair; then the transport model runs and "Export matrix..."
writes its problem as LP with "Total" as the objective; quitting ends
with 0 each time."""
import os
import shutil
import time

from gui_run import run_key, start
from qen_driver import FRAME, check, main, Qen, quit_cleanly, scratch

AFIRO = "/usr/share/coin/Data/Sample/afiro.mps"
INFEASIBLE = ("Minimize\n obj: x + 2 y\nSubject To\n r1: x + y >= 4\n r2: x <= 1\n r3: y <= 2\nEnd\n")
DIALOG = "^Optimize a matrix from a file$"


def open_dialog(q, letter):
    q.focus(FRAME, small=False)
    q.key("alt+o")
    q.key(letter)
    q.focus(DIALOG)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    bad = os.path.join(work, "bad.lp")
    with open(bad, "w") as f:
        f.write(INFEASIBLE)
    q = Qen(exe, artifacts, config, [], name="matrix_run")
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))

    open_dialog(q, "m")
    q.type(AFIRO)
    q.shot("dialog")
    q.key("Return")
    s = q.wait("afiro solved, the Matrix tab shown",
               lambda s: s.get("matrix", "").startswith("32 ") and s.get("runtab") == "Matrix")
    check(s["matrix"] == "32 0 0", "afiro's 32 columns and no IIS: " + s["matrix"])
    time.sleep(1)
    q.shot("afiro")
    quit_cleanly(q, "qen after afiro")

    # the infeasible LP through "Repair infeasible problem..."
    q = Qen(exe, artifacts, config, [], name="matrix_repair")
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    open_dialog(q, "r")
    q.type(bad)
    q.key("Return")
    s = q.wait("the repair reported", lambda s: s.get("buildlast") == "Relaxed optimum found.")
    check(s["matrix"].startswith("2 "), "the repaired LP's 2 columns: " + s["matrix"])
    q.shot("repaired")
    quit_cleanly(q, "qen after the matrix runs")

    # the export of a model's problem
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    q = start(exe, artifacts, config, model, "matrix_export", started)
    s = run_key(q, "the transport run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"))
    check("status:0" in s["run"], "the run succeeded: " + s["run"])
    q.focus(FRAME, small=False)
    q.key("alt+b")
    q.key("x")
    q.focus("^Export problem to matrix file$")
    q.shot("export")
    q.key("Return")
    q.focus("^Export$")
    out = os.path.join(work, "transport_export.lp")
    q.key("ctrl+a")
    q.type(out)
    # the file chooser's completion can take the first Return
    for _ in range(3):
        if not q.windows("^Export$"):
            break
        q.focus("^Export$")
        q.key("Return")
        end = time.time() + 5
        while not os.path.exists(out) and time.time() < end:
            time.sleep(0.3)
        if os.path.exists(out):
            break
    check(os.path.exists(out), "the problem written to " + out)
    with open(out) as f:
        text = f.read()
    check("inimize" in text and "ship" in text, "an LP file of the transport problem:\n" + text[:300])
    quit_cleanly(q, "qen after the export")


if __name__ == "__main__":
    main(body)
