"""A model draws a user graph of 10^5 points and a box through the built-in
drawing module: qen keeps answering while it draws, the run ends normally,
and on the "User graph" tab the box is blue, the points red and the empty
part of the plot area the background, at pixels computed from the graph's
plot area. A model that calls QENpause("step 3") pauses its run with
"Paused: step 3" in the build list until Build > Pause continues it.
Closing qen while a model draws without end stops it and ends cleanly."""
import os

from gui_run import run_key, start
from qen_driver import FRAME, Failure, check, main, near, quit_cleanly, scratch

DRAW_MODEL = """model Draw
  uses "vlqen"
  declarations
    p, q: integer
  end-declarations
  p := QENaddplot("Points", QEN_RED)
  q := QENaddplot("Box", QEN_BLUE)
  QENzoom(0, 0, 100, 100)
  QENdrawrectangle(q, 10, 60, 40, 90)
  forall(i in 1..100000) QENdrawpoint(p, 50 + 40 * (i / 100000.0), 20)
  writeln("drawn ", p, " ", q)
end-model
"""


PAUSE_MODEL = """model Pause
  uses "vlqen"
  writeln("before")
  QENpause("step 3")
  writeln("after")
end-model
"""


ENDLESS_DRAW_MODEL = """model EndlessDraw
  uses "vlqen"
  declarations
    p, i: integer
  end-declarations
  p := QENaddplot("Points", QEN_RED)
  writeln("drawing")
  repeat
    i := i + 1
    QENdrawpoint(p, i mod 100, i mod 37)
  until i < 0
end-model
"""


def graph(s):
    v = [int(x) for x in s["usergraph"].split()]
    return {"x": v[0], "y": v[1], "w": v[2], "h": v[3], "shown": v[4], "plots": v[5], "points": v[6],
            "plot": v[7:11]}


def show_user_graph(q, s):
    """Clicks the run pane's User graph tab until the graph is shown with its
    plot area laid out; the state then. The run pane lays its tabs out
    again after a run: the tab's place is awaited."""
    s = q.wait("the User graph tab on the screen", lambda s: int(s["usergraphtab"].split()[0]) >= 0)
    tx, ty = [int(v) for v in s["usergraphtab"].split()]
    for _ in range(3):
        q.click(tx, ty)
        try:
            return q.wait("the user graph shown", lambda s: graph(s)["shown"] == 1 and graph(s)["plot"][2] > 0,
                          timeout=8)
        except Failure:
            if q.proc.poll() is not None:
                raise
    return q.wait("the user graph shown", lambda s: graph(s)["shown"] == 1 and graph(s)["plot"][2] > 0, timeout=1)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "draw.vrl")
    with open(path, "w") as f:
        f.write(DRAW_MODEL)
    q = start(exe, artifacts, config, path, "user-graph", started)
    # the state (written by the GUI thread every 100 ms) keeps coming while
    # the model draws: qen stays responsive
    def done(s):
        return "runs:1" in s["run"] and s["run"].startswith("0 1") and "drawn 0 1" in s["outhead"]

    s = run_key(q, "the drawing run's end", done, timeout=120)
    check("status:0" in s["run"], "the run succeeded: " + s["run"] + " " + s["outhead"])
    g = graph(s)
    check(g["plots"] == 2 and g["points"] == 100001, "two plots and 100001 points: %r" % g)
    check("User graph" in s["runtabs"], "a User graph tab: " + s["runtabs"])
    s = show_user_graph(q, s)
    g = graph(s)
    left, top, right, bottom = g["plot"]

    def at(x, y):
        return (g["x"] + left + (right - left) * x // 100, g["y"] + bottom - (bottom - top) * y // 100)

    probes = [("box", at(25, 75), (0, 0, 255)), ("points", at(70, 20), (255, 0, 0)),
              ("empty", at(70, 50), None)]
    for _ in range(20):
        png = q.shot("user-graph")
        px = {name: q.pixels(png, x - 1, y - 1, 3, 3) for name, (x, y), _ in probes}
        ok = all(all(near(c, want, 70) for c in px[name]) for name, _, want in probes if want)
        if ok:
            break
    for name, (x, y), want in probes:
        if want:
            check(all(near(c, want, 70) for c in px[name]), "%s at (%d, %d): %r" % (name, x, y, px[name]))
    bg = px["empty"][4]
    check(not near(bg, (255, 0, 0), 70) and not near(bg, (0, 0, 255), 70), "empty area is neither: %r" % (bg,))
    quit_cleanly(q, "user graph")

    # QENpause: the run pauses with the text, and continues from the menu
    path = os.path.join(work, "pause.vrl")
    with open(path, "w") as f:
        f.write(PAUSE_MODEL)
    q = start(exe, artifacts, config, path, "pause", started)
    s = run_key(q, "the run paused by the model",
                lambda s: s["run"].split()[3] == "1" and "Paused: step 3" in s["build"] and "before" in s["outhead"])
    check("after" not in s["outhead"], "the model waits while paused: " + s["outhead"])
    q.shot("paused")
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("alt+b")
        q.key("p")
        try:
            s = q.wait("the run continued to its end",
                       lambda s: "after" in s["outhead"] and "runs:1" in s["run"] and s["run"].startswith("0 1"),
                       timeout=10)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    check("after" in s["outhead"] and "status:0" in s["run"], "the run ended normally: " + s["run"])
    quit_cleanly(q, "pause")

    # closing while a model draws: the drawing requests in flight are let go
    path = os.path.join(work, "endless.vrl")
    with open(path, "w") as f:
        f.write(ENDLESS_DRAW_MODEL)
    q = start(exe, artifacts, config, path, "close-drawing", started)
    run_key(q, "the endless drawing running",
            lambda s: s["run"].startswith("1 0") and "drawing" in s["outhead"] and graph(s)["points"] > 1000)
    quit_cleanly(q, "closing while drawing")


if __name__ == "__main__":
    main(body)
