"""The status bar's procedure pane follows edits: with the caret inside the
procedure of lines 10-12 it names the procedure; three lines typed at line
2 move the procedure to lines 13-15 before any new analysis, so that line
14 names it and line 11 (now above it) names none. After saving, the
analysis lists the procedure at its new lines, and a new session finds it
there too."""
import os

from gui_run import start
from gui_run_control import line_y, retry
from qen_driver import FRAME, check, main, quit_cleanly, scratch

MODEL = """model Rel
  declarations
    v: real
  end-declarations

  ! a procedure that shows its argument

  v := 2

  procedure show_it(w: real)
    writeln("v=", w)
  end-procedure

  show_it(v)
end-model
"""
HEADER = "procedure show_it(w: real)"


def procedure_pane(s):
    return s["status"].split("|")[1].strip()


def caret_to(q, line):
    """A click on the line (0-based); the state once the caret is there."""
    def click():
        q.focus(FRAME, small=False)
        x, y = line_y(q.state(), line)
        q.click(x + 120, y)
    return retry(q, "the caret on line %d" % (line + 1), click, lambda s: s["caret"].split()[0] == str(line))


def pane_at(q, line, want, label):
    caret_to(q, line)
    try:
        return q.wait("the procedure pane on line %d: %r" % (line + 1, want),
                      lambda s: procedure_pane(s) == want, timeout=5)
    finally:
        q.shot(label)


def range_of(s):
    for p in s["procedures"].split("|"):
        if p.startswith("show_it:"):
            return p.split(":")[1]
    return ""


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "rel.vrl")
    with open(path, "w") as f:
        f.write(MODEL)
    q = start(exe, artifacts, config, path, "procs", started)
    q.wait("the procedure analysed", lambda s: range_of(s) == "10-12")
    pane_at(q, 10, HEADER, "inside")

    # three lines typed at the end of line 2
    caret_to(q, 1)
    q.key("End", "Return", "Return", "Return")
    s = q.wait("three lines more", lambda s: s["lines"] == "19")
    check(range_of(s) == "13-15", "the procedure's range after the edit: " + s["procedures"])
    pane_at(q, 13, HEADER, "moved-inside")
    pane_at(q, 10, "", "moved-above")

    # saved: the analysis lists it afresh at the same lines
    q.focus(FRAME, small=False)
    q.key("ctrl+s")
    q.wait("saved", lambda s: s["modified"] == "0")
    q.wait("the procedure analysed after the save", lambda s: range_of(s) == "13-15")
    quit_cleanly(q, "first session")

    q = start(exe, artifacts, config, path, "again", started)
    q.wait("the procedure analysed", lambda s: range_of(s) == "13-15")
    pane_at(q, 14, HEADER, "new-session")
    quit_cleanly(q, "second session")


if __name__ == "__main__":
    main(body)
