"""A model whose module faults in its run leaves qen responsive and
reporting: the run key runs a model that calls a module procedure storing
through a null pointer; the guard's box says so (screenshot kept); after OK
a click on a tab of the info pane is shown within a second (the frame
repaints), the run reports its interruption and the source file is
unchanged. A failed check inside the toolkit is logged and qen goes on.
The user then edits the model so that the module returns, saves it and
runs it again: the same model (same name) compiles, loads and runs to its
optimum, and the saved file is the edited text."""
import os
import time

from qen_driver import FRAME, check, Failure, main, Qen, quit_cleanly, scratch, toolkit_checks

CRASH = """model Crash
  uses "qcrash", "vltrns"
  declarations
    x, y: mpvar
  end-declarations
  writeln("before the module")
  qcrash(1)
  x + y >= 2
  minimize(3 * x + 4 * y)
  writeln("objective ", getobjval)
end-model
"""

# the box's text as the test state writes it (a line break as "\\n")
GUARD = ("An unexpected exception occurred in Vorla/Optimizer.\\n\\nIt is UNSAFE to continue: "
         "please save your work and restart.")


def responsive(q, label):
    """Clicks the "Debug Watch" and "Build" tabs in turn; each must show within a second."""
    s = q.state()
    xy = [int(v) for v in s["infotabsxy"].split()]
    for k in range(4):
        tab = 2 if k % 2 == 0 else 0
        want = str(tab)
        t0 = time.time()
        q.click(xy[2 * tab], xy[2 * tab + 1])
        q.wait("the tab %s shown" % want, lambda s: s["infotab"] == want, timeout=5)
        took = time.time() - t0
        check(took < 1.0 + 0.3, "%s: a click took %.2f s to show" % (label, took))
    return q.shot(label)


def run_key(q, runs):
    """Ctrl+F5 until the run count passes runs (a key taken while the frame
    gets its focus can be lost)."""
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("ctrl+F5")
        try:
            return q.wait("run %d started" % (runs + 1),
                          lambda s: "runs:%d" % (runs + 1) in s["run"] or s["box"] != "", timeout=20)
        except Failure:
            if q.proc.poll() is not None:
                raise
    raise Failure("the run did not start")


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    build = os.path.dirname(os.path.dirname(os.path.abspath(exe)))
    dso = os.path.join(build, "qendso")
    check(os.path.exists(os.path.join(dso, "qcrash.dso")), "the test module is built: " + dso)
    model = os.path.join(work, "crash.vrl")
    with open(model, "w") as f:
        f.write(CRASH)

    # the module is found through the module search path; a process that
    # abandoned a run on purpose keeps what it held, so no leak check at exit
    asan = os.environ.get("ASAN_OPTIONS", "")
    q = Qen(exe, artifacts, config, [model], name="crash",
            extra_env={"VORLA_DSO": dso, "ASAN_OPTIONS": (asan + ":" if asan else "") + "detect_leaks=0"})
    started.append(q)
    q.wait("the model in an editor", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1")
           and s.get("run", "").startswith("0 1") and s.get("watchtab", "-1 -1") != "-1 -1")

    run_key(q, 0)
    s = q.wait("the guard's box", lambda s: s["box"] != "", timeout=60)
    check(GUARD in s["box"], "the box says what happened: " + s["box"])
    q.shot("guard-box")
    q.press_until("", "Return", "the box closed", lambda s: s["box"] == "")

    s = q.wait("the run ended", lambda s: s["run"].startswith("0 1") and "runs:1" in s["run"])
    check("status:0" not in s["run"], "the run reports its failure: " + s["run"])
    check("before the module" in s["outhead"] + s["outtail"], "the model's output before the fault: "
          + s["outhead"])
    check("QEN: Execution interrupted" in s["outtail"], "the interruption in the output: " + s["outtail"])
    check("objective" not in s["outtail"], "the model went no further: " + s["outtail"])
    # the faulted model stays loaded (unloading it could fault again) and the
    # execution thread is free for the next run
    s = q.wait("the execution thread idle", lambda s: s.get("exec", "").startswith("idle "))
    check(s["exec"] == "idle dropped:1", "the faulted model kept, not unloaded: " + s["exec"])
    responsive(q, "after-fault")
    # a failed check inside the toolkit is logged and qen goes on
    q.command("toolkitcheck")
    end = time.time() + 20
    while "test's request" not in q.log_text() and time.time() < end:
        check(q.proc.poll() is None, "qen ended (status %s) on a failed toolkit check" % q.proc.returncode)
        time.sleep(0.2)
    check(toolkit_checks(q.log_text()), "the failed toolkit check logged:\n" + q.log_text()[-2000:])
    responsive(q, "after-toolkit-check")
    with open(model) as f:
        check(f.read() == CRASH, "the source file is unchanged")

    # the module returns now: edit the call, save, run the same model again
    q.focus(FRAME, small=False)
    s = q.state()
    ex, ey, ew, eh = [int(v) for v in s["editor"].split()[:4]]
    height = int(s["caretxy"].split()[2])
    for _ in range(3):   # a click on the module's line, right of its text
        q.click(ex + ew // 2, ey + 6 * height + height // 2)
        try:
            q.wait("the module's line", lambda s: s["curline"].strip() == "qcrash(1)", timeout=5)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    q.wait("the module's line", lambda s: s["curline"].strip() == "qcrash(1)", timeout=1)
    q.key("End", "Left", "BackSpace")
    q.type("0")
    q.wait("the edited line", lambda s: s["curline"].strip() == "qcrash(0)")
    q.key("ctrl+s")
    q.wait("saved", lambda s: s["modified"] == "0")
    with open(model) as f:
        check(f.read() == CRASH.replace("qcrash(1)", "qcrash(0)"), "the saved model is the edited text")

    run_key(q, 1)
    s = q.wait("the second run ended", lambda s: s["run"].startswith("0 1") and "runs:2" in s["run"],
               timeout=120)
    check(s["box"] == "", "no box on the good run: " + s["box"])
    check("status:0" in s["run"], "the good run succeeded: " + s["run"])
    check("objective 6" in s["outtail"], "the optimum reached: " + s["outtail"])
    q.shot("good-run")
    quit_cleanly(q, "after the fault and a good run", expected_checks=1)


if __name__ == "__main__":
    main(body)
