"""What a new user does in his first minutes, on the program he runs: qen
started on the shipped transport model five times in a row, each start
with the settings (window layout, recent files) the start before saved;
each compiles it (F7), runs it (Ctrl+F5) with its output in the run pane,
and quits with status 0."""
import os
import shutil

from qen_driver import FRAME, check, main, Qen, quit_cleanly, run_key, scratch

STARTS = 5


def open_transport(exe, artifacts, config, model, name, started):
    q = Qen(exe, artifacts, config, [model], name=name)
    started.append(q)
    q.wait("the model in an editor", lambda s: s["docs"] == "1" and s["active"] == model
           and s.get("run", "").startswith("0 1"))
    return q


def compile_key(q, what):
    """F7, pressed again only when the build list did not change."""
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("F7")
        try:
            return q.wait(what, lambda s: "compiled successfully" in s["build"], timeout=15)
        except Exception:
            if q.proc.poll() is not None:
                raise
    return q.wait(what, lambda s: "compiled successfully" in s["build"], timeout=1)


def starts_in_a_row(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    for i in range(1, STARTS + 1):
        q = open_transport(exe, artifacts, config, model, "start%d" % i, started)
        if i > 1:
            check(os.path.isdir(config) and os.listdir(config), "start %d: no saved settings" % i)
        compile_key(q, "start %d: the compile's message" % i)
        s = run_key(q, "start %d: the run's end" % i,
                    lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                    and "Least total cost: 3280" in s["outhead"])
        check("status:0" in s["run"], "start %d: the run failed: %s" % (i, s["run"]))
        q.shot("run")
        quit_cleanly(q, "start %d" % i)


def body(exe, source, artifacts, started):
    starts_in_a_row(exe, source, artifacts, started)


if __name__ == "__main__":
    main(body)
