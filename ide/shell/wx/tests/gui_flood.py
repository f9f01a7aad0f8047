"""qen stays responsive under runs that never end or that flood the output:
while a model prints 10^6 lines, and while a model loops for ever, a click on
a tab of the info pane is shown within a second (the frame repaints); the
flood's lines all arrive in the run pane; Stop ends the endless model.
Neither source file is changed."""
import os
import time

from qen_driver import FRAME, check, Failure, main, Qen, quit_cleanly, scratch

FLOOD = """model Flood
  declarations
    i: integer
  end-declarations
  forall(i in 1..1000000) writeln("line ", i)
end-model
"""

ENDLESS = """model Endless
  declarations
    i: integer
  end-declarations
  writeln("looping")
  repeat
    i := i + 1
  until i < 0
end-model
"""


def responsive(q, label):
    """Clicks the "Debug Watch" and "Build" tabs in turn; each must show within a second."""
    s = q.state()
    xy = [int(v) for v in s["infotabsxy"].split()]
    for k in range(4):
        tab = 2 if k % 2 == 0 else 0
        want = str(tab)
        t0 = time.time()
        q.click(xy[2 * tab], xy[2 * tab + 1])
        s = q.wait("the tab %s shown" % want, lambda s: s["infotab"] == want, timeout=5)
        took = time.time() - t0
        check(took < 1.0 + 0.3, "%s: a click took %.2f s to show" % (label, took))
    return q.shot(label)


def start(exe, artifacts, config, model, name, started):
    q = Qen(exe, artifacts, config, [model], name=name)
    started.append(q)
    q.wait("the model in an editor", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1")
           and s.get("run", "").startswith("0 1") and s.get("watchtab", "-1 -1") != "-1 -1")
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("ctrl+F5")
        try:
            q.wait("the run going", lambda s: s["run"].startswith("1 0") or "runs:1" in s["run"], timeout=20)
            return q
        except Failure:
            if q.proc.poll() is not None:
                raise
    raise Failure("the run did not start")


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    paths = {}
    for name, text in (("flood.vrl", FLOOD), ("endless.vrl", ENDLESS)):
        p = os.path.join(work, name)
        with open(p, "w") as f:
            f.write(text)
        paths[name] = p

    # 10^6 lines of output
    q = start(exe, artifacts, config, paths["flood.vrl"], "flood", started)
    q.wait("output arriving", lambda s: int(s["outlines"]) > 1000)
    responsive(q, "flooding")
    s = q.wait("the flood's end", lambda s: s["run"].startswith("0 1") and "runs:1" in s["run"], timeout=240)
    check("status:0" in s["run"], "the flood ran to its end: " + s["run"])
    check(int(s["outlines"]) == 1000001, "all lines arrived (and the empty last): %s" % s["outlines"])
    check(s["outtail"].split("|")[-3] == "0:0:line 1000000", "the last line: " + s["outtail"])
    q.shot("flood-done")
    quit_cleanly(q, "flood")

    # a model that never ends: responsive, and Stop ends it
    q = start(exe, artifacts, config, paths["endless.vrl"], "endless", started)
    q.wait("the loop running", lambda s: "looping" in s["outhead"])
    responsive(q, "endless")
    # Build > Stop asks what to stop; its default, to stop the model, is taken
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("alt+b")
        q.key("s")
        try:
            q.wait("the stop dialog", lambda s: s.get("stopdialog", "") != "", timeout=10)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    q.shot("stop-dialog")
    # the dialog is given the keyboard first: a Return sent as it appears can be lost
    s = q.press_until("^Stop\\?$", "Return", "the run stopped",
                      lambda s: s["run"].startswith("0 1") and s.get("stopdialog", "") == "")
    check("status:0" not in s["run"], "the stopped run reports its interruption: " + s["run"])
    check("QEN: Execution interrupted" in s["outtail"], "the interruption in the output: " + s["outtail"])
    q.shot("endless-stopped")
    quit_cleanly(q, "endless")

    for name, text in (("flood.vrl", FLOOD), ("endless.vrl", ENDLESS)):
        with open(paths[name]) as f:
            check(f.read() == text, "the source %s was changed" % name)


if __name__ == "__main__":
    main(body)
