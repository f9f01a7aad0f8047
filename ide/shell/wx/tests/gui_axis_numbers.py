"""The numbers of a plot's bottom axis stand apart in the run pane's
default width: a model's user graph over x from 0 to 0.1 (ticks every 0.01,
eleven numbers in a narrow plot) draws no number over another, the first
one, "0", among them. Quitting ends with 0."""
import os

from gui_run import run_key, start
from gui_user_graph import show_user_graph
from qen_driver import check, main, quit_cleanly, scratch

MODEL = """model Narrow
  uses "vlqen"
  declarations
    p: integer
  end-declarations
  p := QENaddplot("Line", QEN_RED)
  QENzoom(0, 0, 0.1, 1)
  QENdrawline(p, 0, 0, 0.1, 1)
  writeln("drawn")
end-model
"""


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "narrow.vrl")
    with open(path, "w") as f:
        f.write(MODEL)
    q = start(exe, artifacts, config, path, "axis_numbers", started)
    s = run_key(q, "the drawing run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and "drawn" in s["outhead"])
    show_user_graph(q, s)
    s = q.wait("the x axis drawn", lambda s: s.get("usergraphbottom", "") != "")
    q.shot("user-graph")
    spans = [tuple(int(v) for v in span.split(",")) for span in s["usergraphbottom"].split("|")[:-1]]
    check(len(spans) >= 2, "the x axis has its numbers: %r" % spans)
    for (l0, r0), (l1, r1) in zip(spans, spans[1:]):
        check(l1 > r0, "the x axis's numbers stand apart: %r" % spans)
    quit_cleanly(q, "qen after the user graph")


if __name__ == "__main__":
    main(body)
