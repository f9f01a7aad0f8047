"""No to 'Save document ...?' before a run keeps the edit.

A run with another document modified asks whether to save it; No runs the
model without saving the other document, which stays modified: a second
run asks again, and File > Exit asks once more, where Yes saves the edit."""
import os

from gui_first_minutes import activate, open_file
from qen_driver import FRAME, Qen, check, main, run_key, scratch

MODEL = """model First
  writeln("first ran")
end-model
"""

OTHER = """model Other
  writeln("other")
end-model
"""


def answer(q, key, what):
    """Answers the open question box by its button's key."""
    return q.press_until("^Tarnel-QEN$", key, what, lambda s: s["box"] == "", small=True)


def run_asking(q, other, runs):
    """Ctrl+F5 on the active model: the question about the other document,
    answered No; the run goes on."""
    q.focus(FRAME, small=False)
    q.key("ctrl+F5")
    s = q.wait("the question about the other document", lambda s: s["box"] != "")
    check(s["box"] == 'Save document "%s" ?' % other, "the question: %r" % s["box"])
    q.shot("asked-%d" % runs)
    answer(q, "alt+n", "answered No")
    return q.wait("the run after No", lambda s: ("runs:%d" % runs) in s["run"] and s["run"].startswith("0 1")
                  and "first ran" in s["outhead"], timeout=60)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    first, other = os.path.join(work, "first.vrl"), os.path.join(work, "other.vrl")
    for path, text in ((first, MODEL), (other, OTHER)):
        with open(path, "w") as f:
            f.write(text)
    q = Qen(exe, artifacts, config, [first], name="session")
    started.append(q)
    q.wait("the model in an editor", lambda s: s["docs"] == "1" and s["active"] == first
           and s["frame"].endswith(" 1") and s.get("run", "").startswith("0 1"))
    open_file(q, other)
    q.focus(FRAME, small=False)
    q.key("ctrl+End")
    q.type("! kept edit")
    q.wait("the other document modified", lambda s: s["modified"] == "1")
    activate(q, first)

    run_asking(q, other, 1)
    with open(other) as f:
        check(f.read() == OTHER, "No saved the other document")
    activate(q, other)
    s = q.wait("the other document's tab", lambda s: s["active"] == other)
    q.shot("after-no")
    check(s["modified"] == "1" and s["tab"].endswith(" *"),
          "No cleared the other document's modified mark: modified=%s tab=%r" % (s["modified"], s["tab"]))

    # asked again before the next run
    activate(q, first)
    run_asking(q, other, 2)

    # and at exit, where Yes saves the edit
    q.focus(FRAME, small=False)
    q.key("alt+f")
    q.key("x")
    s = q.wait("the question at exit", lambda s: s["box"] != "", timeout=20)
    check(s["box"] == 'Save document "%s" ?' % other, "the exit's question: %r" % s["box"])
    q.shot("asked-at-exit")
    q.focus("^Tarnel-QEN$", small=True)
    q.key("alt+y")
    rc = q.exit_status()
    check(rc == 0, "exit status %d\n%s" % (rc, q.log_text()[-3000:]))
    log = q.log_text()
    check("Sanitizer" not in log and "runtime error:" not in log, "sanitizer report:\n" + log[-4000:])
    with open(other) as f:
        check(f.read() == OTHER + "! kept edit", "Yes at exit saved the edit")


if __name__ == "__main__":
    main(body)
