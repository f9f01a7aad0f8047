"""The export dialog keeps its choices from one opening to the next: the
transport model runs, Build > Export problem to matrix file... is set to
"MPS format" with "Scramble names" and writes an MPS file whose names are
not the model's and which clp solves to the model's least cost; opened again, the dialog shows both choices as they were
left, and "Export..." writes the same kind of file again. Quitting ends
with 0."""
import os
import shutil
import subprocess

from gui_run import run_key, start
from qen_driver import check, file_dialog_path, main, quit_cleanly, scratch

DIALOG = "^Export problem to matrix file$"


def dialog_state(q, what, pred=lambda s: True):
    return q.wait(what, lambda s: s.get("exportdialog", "") != "" and pred(s))


def point(s, name):
    """The screen point the dialog's state gives for one of its controls."""
    for part in s["exportdialog"].split("|")[1:]:
        words = part.split()
        if words[0] == name:
            return int(words[1]), int(words[2])
    raise KeyError(name)


def export_to(q, out):
    q.click(*point(q.state(), "export"))
    file_dialog_path(q, "Export", out)
    q.wait("the file " + out, lambda s: os.path.exists(out) and os.path.getsize(out) > 0)
    with open(out) as f:
        return f.read()


def check_scrambled_mps(text, out):
    check(text.startswith("NAME") and "\nROWS" in text and "\nCOLUMNS" in text, "an MPS file in %s:\n%s" % (out, text[:300]))
    check("ship" not in text.lower() and "total" not in text.lower(), "the model's names scrambled:\n" + text[:300])
    # the file is the model's problem: clp finds the model's least cost
    out = subprocess.run(["clp", out, "-solve"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         universal_newlines=True, timeout=60).stdout
    check("Optimal objective 3280 " in out, "clp solves the exported problem to 3280:\n" + out[-600:])


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    q = start(exe, artifacts, config, model, "export_kept", started)
    s = run_key(q, "the transport run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"))
    check("status:0" in s["run"], "the run succeeded: " + s["run"])

    q.menu_until_window(["alt+b", "x"], DIALOG)
    s = dialog_state(q, "the export dialog")
    check(s["exportdialog"].startswith("0 0"), "first opened: LP minimisation, names kept: " + s["exportdialog"])
    q.click(*point(s, "mps"))
    dialog_state(q, "MPS format chosen", lambda s: s["exportdialog"].startswith("2 "))
    q.click(*point(q.state(), "scramble"))
    dialog_state(q, "Scramble names ticked", lambda s: s["exportdialog"].startswith("2 1"))
    q.shot("first")
    first = os.path.join(work, "first.mps")
    check_scrambled_mps(export_to(q, first), first)
    q.wait("the dialog closed", lambda s: s.get("exportdialog", "") == "")

    q.menu_until_window(["alt+b", "x"], DIALOG)
    s = dialog_state(q, "the export dialog again")
    q.shot("again")
    check(s["exportdialog"].startswith("2 1"), "opened again: MPS format, names scrambled: " + s["exportdialog"])
    again = os.path.join(work, "again.mps")
    check_scrambled_mps(export_to(q, again), again)
    quit_cleanly(q, "qen after the exports")


if __name__ == "__main__":
    main(body)
