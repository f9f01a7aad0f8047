"""Cancel at exit keeps every document open: two models open, the second
edited; File > Exit asks 'Save document ...?' about the edited one, and
Cancel leaves qen running with both documents (the unchanged first one was
closed before the question), the edit still marked. File > Exit again and
No: qen ends with 0 after that one question, the edited file unchanged."""
import os
import time

from gui_first_minutes import open_file
from gui_save_no import answer
from qen_driver import FRAME, Qen, TIMEOUT, check, main, scratch

FIRST = """model First
  writeln("first")
end-model
"""

SECOND = """model Second
  writeln("second")
end-model
"""


def exit_asking(q, path):
    q.focus(FRAME, small=False)
    q.key("alt+f")
    q.key("x")
    s = q.wait("the question at exit", lambda s: s["box"] != "", timeout=20)
    check(s["box"] == 'Save document "%s" ?' % path, "the exit's question: %r" % s["box"])
    return s


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    first, second = os.path.join(work, "first.vrl"), os.path.join(work, "second.vrl")
    for path, text in ((first, FIRST), (second, SECOND)):
        with open(path, "w") as f:
            f.write(text)
    q = Qen(exe, artifacts, config, [first], name="exit")
    started.append(q)
    q.wait("the first model in an editor", lambda s: s["docs"] == "1" and s["active"] == first
           and s["frame"].endswith(" 1"))
    open_file(q, second)
    q.focus(FRAME, small=False)
    q.key("ctrl+End")
    q.type("! an edit")
    q.wait("the second model modified", lambda s: s["modified"] == "1")

    exit_asking(q, second)
    q.shot("asked")
    answer(q, "Escape", "answered Cancel")
    s = q.wait("qen still open", lambda s: s["box"] == "" and s["frame"].endswith(" 1"))
    time.sleep(1)
    s = q.state()
    q.shot("after-cancel")
    check(s["docs"] == "2", "Cancel kept both documents open: %s open" % s["docs"])
    check(s["active"] == second and s["modified"] == "1", "the edited model still marked: %s %s"
          % (s["active"], s["modified"]))

    exit_asking(q, second)
    q.focus("^Tarnel-QEN$", small=True)
    q.key("alt+n")
    # the question goes, then qen ends without asking again
    end, answered = time.time() + TIMEOUT, False
    while q.proc.poll() is None and time.time() < end:
        box = q.state().get("box", "")
        answered = answered or box == ""
        check(not (answered and box), "a second question at exit: %r" % box)
        time.sleep(0.1)
    rc = q.exit_status()
    check(rc == 0, "exit status %d\n%s" % (rc, q.log_text()[-3000:]))
    with open(second) as f:
        check(f.read() == SECOND, "No left the edited file as it was")


if __name__ == "__main__":
    main(body)
