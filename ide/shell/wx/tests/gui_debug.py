"""The debugger from the window: a breakpoint set by a click in the editor's
margin stops a debug run (F5) there with the execution-line marker; a
watch typed into the "Debug Watch" table shows the variable's value; a step
(F10) moves the marker and the value follows; the Model Explorer shows the
stopped model's entities, the mouse on x its value at each stop and after
the run; "Run to cursor" from the editor's right-click menu and F12 on the
caret's line run on to that line; F5 runs the model to its end.
The source file stays as it was."""
import os

from gui_run_control import retry, type_watch
from qen_driver import FRAME, check, entity_rect, entity_tip, Failure, main, menu_at, open_entity, Qen, quit_cleanly, scratch

MODEL = """model Dbg
  declarations
    x: integer
  end-declarations
  x := 10
  x := x + 5
  x := x * 2
  x := x - 1
  writeln("x=", x)
end-model
"""


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "dbg.vrl")
    with open(model, "w") as f:
        f.write(MODEL)
    with open(model, "rb") as f:
        original = f.read()

    q = Qen(exe, artifacts, config, [model], name="debug")
    started.append(q)
    s = q.wait("the model in an editor", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1")
               and s.get("run", "").startswith("0 1") and s.get("margin", "") != "")
    q.focus(FRAME, small=False)

    # a click in the margin beside line 6 sets a breakpoint there
    mx, my, lh, first = [int(v) for v in s["margin"].split()]
    check(first == 0, "the model's top is shown")
    # (clicked again only while none shows: a loaded display can lose it)
    s = retry(q, "a breakpoint on line 6", lambda: q.click(mx + 6, my + 5 * lh + lh // 2),
              lambda s: s["breakpoints"] == "5 ", timeout=15)

    # a watch on x: the "Debug Watch" tab, its first row, the name typed
    tx, ty = [int(v) for v in s["watchtab"].split()]
    check(tx > 0, "the watch tab found: " + s["watchtab"])
    s = retry(q, "the watch table shown", lambda: q.click(tx, ty), lambda s: s["infotab"] == "2")
    for _ in range(3):
        type_watch(q, 0, "x")
        try:
            s = q.wait("the watch on x", lambda s: s["watch"].startswith("x="), timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise

    # F5 starts the debug run, which stops at the breakpoint
    for _ in range(3):
        q.focus(FRAME, small=False)
        mx, my, lh, first = [int(v) for v in q.state()["margin"].split()]
        q.click(mx + 200, my + 1 * lh + lh // 2)   # the editor has the keys
        q.key("F5")
        try:
            s = q.wait("the run stopped at line 6", lambda s: s["run"].split()[2] == "1"
                       and s["execline"] == "5 ", timeout=20)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = q.wait("the watch shows x = 10", lambda s: s["watch"] == "x=10|")
    q.shot("stopped-at-breakpoint")

    # the Model Explorer lists the stopped model's entities: x under its scalars
    s = q.wait("the stopped model's entities", lambda s: entity_rect(s, "Primitives") is not None)
    check(s["entitytree"].startswith("  (dbg)@"), "the explorer's model item: " + s["entitytree"])
    open_entity(q, "Primitives", ".scalars:")
    open_entity(q, ".scalars:", "..x")
    away = (mx + 300, my + 12 * lh)   # the editor below the text
    s = entity_tip(q, "..x", "10", away, "explorer-at-breakpoint")
    q.click(mx + 200, my + 1 * lh + lh // 2)   # the editor has the keys again

    # a step moves the marker; the watch follows
    q.key("F10")
    s = q.wait("the marker on line 7", lambda s: s["execline"] == "6 " and s["run"].split()[2] == "1")
    s = q.wait("the watch shows x = 15", lambda s: s["watch"] == "x=15|")
    # the explorer follows the stop, its opened items kept
    s = entity_tip(q, "..x", "15", away, "explorer-after-step")
    q.click(mx + 200, my + 1 * lh + lh // 2)
    tx, ty = [int(v) for v in s["watchtab"].split()]
    s = retry(q, "the watch table shown", lambda: q.click(tx, ty), lambda s: s["infotab"] == "2")
    q.shot("after-step")
    # the trace lines of the stops, their values drawn apart
    check("16:0:LINE:    6(dbg.vrl):  x[=10] := x[=10] + 5" in s["outhead"], "trace lines: " + s["outhead"])
    mx, my, lh, first = [int(v) for v in s["margin"].split()]

    # "Run to cursor" of the right-click menu on line 8: the run goes on to it
    s = menu_at(q, mx + 200, my + 7 * lh + lh // 2, "the right-click menu", focus=FRAME)
    items = s["menu"].split("|")
    check(items[:3] == ["Find All Occurrences", "Set Breakpoint", "Run to cursor"], "the menu while stopped: %r" % items)
    q.shot("run-to-cursor-menu")
    q.key("Down", "Down", "Down", "Return")
    s = q.wait("the run stopped at line 8", lambda s: s["execline"] == "7 " and s["run"].split()[2] == "1")
    s = q.wait("the watch shows x = 30", lambda s: s["watch"] == "x=30|")
    # F12 on the caret's line 9
    q.click(mx + 200, my + 8 * lh + lh // 2)
    q.key("F12")
    s = q.wait("the run stopped at line 9", lambda s: s["execline"] == "8 " and s["run"].split()[2] == "1")
    s = q.wait("the watch shows x = 29", lambda s: s["watch"] == "x=29|")
    q.shot("run-to-cursor")
    q.click(mx + 200, my + 1 * lh + lh // 2)

    # F5 runs on to the end
    q.key("F5")
    s = q.wait("the run's end", lambda s: s["run"].startswith("0 1 0") and "x=29" in s["outhead"]
               and s["execline"] == "")
    s = entity_tip(q, "..x", "29", away, "run-ended")
    quit_cleanly(q, "debug")
    with open(model, "rb") as f:
        check(f.read() == original, "the source was changed")


if __name__ == "__main__":
    main(body)
