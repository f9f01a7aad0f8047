"""A model's user graph after the model wizard was opened: Wizards > 4.
Variables opens the wizard (its "9. Graphing" page holds a chart sample of
its own), "Hide window" hides it; then a model that draws a red line and a
blue point runs, and the run pane's "User graph" tab shows the model's two
plots (the wizard's sample took the model's drawing, the tab stayed empty);
the line is drawn red on the tab. qen ends with 0."""
import os

from gui_run import run_key, start
from gui_user_graph import graph, show_user_graph
from gui_wizards import click_ctl, WIZARD
from qen_driver import check, main, near, quit_cleanly, scratch

MODEL = """model Route
  uses "vlqen"
  declarations
    a, b: integer
  end-declarations
  a := QENaddplot("Route", QEN_RED)
  b := QENaddplot("Depot", QEN_BLUE)
  QENzoom(0, 0, 100, 100)
  QENdrawline(a, 0, 50, 100, 50)
  QENdrawpoint(b, 50, 90)
  writeln("drawn ", a, " ", b)
end-model
"""


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "route.vrl")
    with open(path, "w") as f:
        f.write(MODEL)
    q = start(exe, artifacts, config, path, "wizard-graph", started)
    q.menu_until_window(["alt+z", "4"], WIZARD)
    q.wait("the wizard's step 4", lambda s: s["wizard"] == "1 4")
    q.shot("wizard")
    click_ctl(q, "wiz.hide")
    q.wait("the wizard hidden", lambda s: s["wizard"].startswith("0"))

    s = run_key(q, "the drawing run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and "drawn 0 1" in s["outhead"])
    check("status:0" in s["run"], "the run succeeded: " + s["run"])
    g = graph(s)
    check(g["plots"] == 2 and g["points"] == 2, "the model's two plots on the User graph tab: %r" % g)
    s = show_user_graph(q, s)
    g = graph(s)
    left, top, right, bottom = g["plot"]
    x, y = g["x"] + (left + right) // 2 - 20, g["y"] + (top + bottom) // 2 - 3

    def lack(png, s):
        red = [c for c in q.pixels(png, x, y, 40, 7) if near(c, (255, 0, 0), 70)]
        return "" if len(red) >= 20 else "no red line across the middle of the plot (%d red pixels)" % len(red)
    q.shot_until("user-graph", lack)
    quit_cleanly(q, "after the drawing run")


if __name__ == "__main__":
    main(body)
