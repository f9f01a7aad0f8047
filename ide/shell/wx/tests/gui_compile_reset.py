"""A compile starts from clean views: after a run of the transport example
its Stats page shows the run; a syntax error typed into the model and F7
empty the Stats page (the run it showed is not this model's) and paint the
error's line yellow; the status bar's message pane no longer says the
earlier run is complete (it is empty). Ctrl+F5 on the broken model does not
run it: its compile's error is in the build list again, no run starts and
the message pane stays empty. Mending the line takes the yellow away at once (the paint is
not left following the caret), and after F7 and a good run the status bar
says the run is complete and the Stats page shows the new run. A new
session starts without a painted line."""
import os
import re
import shutil

from gui_matrix_views import show_run_tab
from gui_run import start
from gui_run_control import debug_key, line_y, retry
from qen_driver import FRAME, check, main, near, quit_cleanly, run_key, scratch

BROKEN_LINE = 19        # "    PLANTS = {...}" (0-based)
YELLOW = (255, 255, 0)
FAILED = "Error running model or execution interrupted"
COMPLETE = "Tarnel-QEN: Model run complete"


def stats_shown(s):
    """The Stats page shows the transport run's objective."""
    return "3280" in s.get("statstexts", "")


def show_stats_tab(q):
    show_run_tab(q, "Stats")


def yellow_on_line(q, line, label):
    """Whether a screenshot shows the highlighted-line yellow on the line
    (right of its text, where only the line's background is drawn)."""
    s = q.state()
    ex, ey, ew, eh = [int(v) for v in s["editor"].split()]
    _, y = line_y(s, line)
    png = q.shot(label)
    row = q.pixels(png, ex + ew - 200, y - 2, 150, 4)
    return sum(1 for c in row if near(c, YELLOW, 40)) > len(row) // 2


def status_text(s):
    return s["status"].split("|")[0]


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), path)
    q = start(exe, artifacts, config, path, "reset", started)
    run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"))
    q.wait("the first run's status", lambda s: status_text(s) == COMPLETE, timeout=10)
    show_stats_tab(q)
    q.wait("the run's statistics", stats_shown)

    # a syntax error typed at the end of the PLANTS line, then F7
    def break_line():
        q.focus(FRAME, small=False)
        x, y = line_y(q.state(), BROKEN_LINE)
        q.click(x + 300, y)
        q.key("End")
        q.type(" )")
    retry(q, "the line broken", break_line, lambda s: s["modified"] == "1" and s["curline"].rstrip().endswith(")"))
    s = debug_key(q, "F7", "the compile's error", lambda s: ") : error " in s["build"])
    show_stats_tab(q)
    q.shot("compile-error")
    check(not stats_shown(q.state()), "the previous run's Stats page after a failed compile: " + q.state()["statstexts"])
    error_line = q.state()["caret"].split()[0]
    check(yellow_on_line(q, int(error_line), "yellow-error"), "the error's line painted yellow")
    check(status_text(q.state()) == "", "the status bar after the failed compile: " + q.state()["status"])

    # the broken model does not run: the run stops at its failed compile
    # (awaited: Ctrl+F5's compile has ended, or a box tells of the failure)
    runs = re.search(r"runs:(\d+)", q.state()["run"]).group(1)
    compiles = int(q.state()["compiles"])
    def run_refused(s):
        return s.get("box", "") != "" or (int(s["compiles"]) > compiles and s["run"].startswith("0 1"))
    retry(q, "the compile of Ctrl+F5", lambda: (q.focus(FRAME, small=False), q.key("ctrl+F5")), run_refused,
          timeout=10)
    if q.state().get("box", ""):
        q.shot("run-refused")
        q.key("Return")
        q.wait("the box answered", lambda s: s["box"] == "")
    s = q.wait("the compile's error again, the IDE idle", lambda s: ") : error " in s["build"]
               and s["run"].startswith("0 1"))
    check(re.search(r"runs:(\d+)", s["run"]).group(1) == runs and "Started running" not in s["build"],
          "no run of the broken model: %s | %s" % (s["run"], s["build"]))
    q.shot("run-refused-status")
    check(status_text(s) == "", "the status bar after Ctrl+F5 on the broken model: " + s["status"])

    # the line mended: no yellow line any more, wherever the caret is
    def mend():
        q.focus(FRAME, small=False)
        x, y = line_y(q.state(), BROKEN_LINE)
        q.click(x + 300, y)
        q.key("End", "BackSpace", "BackSpace")
    retry(q, "the line mended", mend, lambda s: not s["curline"].rstrip().endswith(")"))
    check(not yellow_on_line(q, BROKEN_LINE, "mended"), "the yellow line stays after the fix")

    debug_key(q, "F7", "the compile's success", lambda s: "compiled successfully" in s["build"])
    s = run_key(q, "the good run's end", lambda s: s["run"].startswith("0 1") and stats_shown(s)
                and "Least total cost: 3280" in s["outhead"] + s["outtail"], timeout=60)
    s = q.wait("the status bar after the good run", lambda s: status_text(s) != FAILED, timeout=10) \
        if status_text(s) == FAILED else s
    q.shot("good-run")
    check(status_text(s) == COMPLETE, "the status bar after the good run: " + s["status"])
    q.wait("the status bar's Idle after the run", lambda s: s["status"].split("|")[2] == "Idle", timeout=10)
    check(not yellow_on_line(q, BROKEN_LINE, "no-yellow"), "a yellow line after the good run")
    quit_cleanly(q, "first session")

    q = start(exe, artifacts, config, path, "again", started)
    check(not yellow_on_line(q, BROKEN_LINE, "new-session"), "a yellow line in a new session")
    quit_cleanly(q, "second session")


if __name__ == "__main__":
    main(body)
