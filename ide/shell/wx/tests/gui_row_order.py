"""The Row view lists a model's constraints in the order the model made
them: after a run of a model that states "first", "second", "third" and
then the array Link(1..3), the list under the objective shows them in that
order, each numbered with its row in the problem (where the model's own LP
export, written by the same run, places it). A click on the list's second
constraint line opens that constraint's own text."""
import os
import re

from gui_matrix_views import set_matrix_options, show_run_tab, show_sub_tab
from gui_run import run_key, start
from qen_driver import Failure, check, main, quit_cleanly, scratch

MODEL = """model Made
uses "vltrns"
declarations
  x, y, z: mpvar
  first, second, third: linctr
  Link: array(1..3) of linctr
end-declarations
first := x + y >= 1
second := y + z >= 2
third := x + z >= 3
forall(i in 1..3) Link(i) := i*x + y <= 10 + i
minimize(x + 2*y + 3*z)
exportprob(EP_MIN, "made.lp", x + 2*y + 3*z)
writeln("made ", getobjval)
end-model
"""

MADE = ["first", "second", "third", "Link(1)", "Link(2)", "Link(3)"]


def lp_rows(path):
    """The constraint names of an LP file, in the file's order."""
    with open(path) as f:
        text = f.read()
    body = text.split("Subject To", 1)[1]
    return re.findall(r"^\s*([^\s:]+):", body, re.M)


def run_exporting_model(exe, artifacts, started, name, text, label):
    """qen (the session label) started on a model of its own, <name>.vrl,
    with the matrix views on, and run; the model exports its problem to
    <name>.lp and prints its name. Returns qen, the work folder and the LP
    file's constraint names."""
    config, work = scratch(artifacts)
    model = os.path.join(work, name + ".vrl")
    with open(model, "w") as f:
        f.write(text)
    q = start(exe, artifacts, config, model, label, started)
    set_matrix_options(q)
    run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
            and (name + " ") in s.get("outtail", ""), timeout=120)
    return q, work, lp_rows(os.path.join(work, name + ".lp"))


def body(exe, source, artifacts, started):
    q, work, exported = run_exporting_model(exe, artifacts, started, "made", MODEL, "row_order")
    check(sorted(exported) == sorted(MADE), "the model's LP export lists its constraints: %r" % exported)
    show_run_tab(q, "Matrix")
    s = show_sub_tab(q, "Row view", lambda s: s.get("matrixrownames", "").count("|") == 7)
    q.shot("row-view")
    lines = [l.split(":", 1) for l in s["matrixrownames"].split("|")[:-1]]
    check(lines[0][1] == "*OBJECTIVE*", "the objective first: %r" % lines)
    check([name for _, name in lines[1:]] == MADE, "the constraints in the order the model made them: %r" % lines)
    for number, name in lines[1:]:
        check(int(number) == exported.index(name), "%s numbered with its row in the problem %d: %r"
              % (name, exported.index(name), lines))
    # a click on line 2 (the second constraint made) opens its own text
    for _ in range(3):
        x, y = [int(v) for v in q.state()["matrixrowline2"].split()]
        q.click(x, y)
        try:
            s = q.wait("the line's text view", lambda s: s.get("matrixtextview", "").startswith("second|"), timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = q.wait("the line's text view", lambda s: s.get("matrixtextview", "").startswith("second|"), timeout=1)
    check("y + z >= 2" in s["matrixtextview"].replace("|", " "), "the second constraint's text: %r" % s["matrixtextview"])
    q.shot("row-text")
    q.press_until("^View/Edit/Explore$", "Escape", "the text view closed", lambda s: s.get("matrixtextview", "x") == "")
    quit_cleanly(q, "row_order")


if __name__ == "__main__":
    main(body)
