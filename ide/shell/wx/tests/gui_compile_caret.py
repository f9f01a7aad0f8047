"""A failed compile puts the caret where the compiler found the error: F7 on
a model whose line 6 reads "a := a + * 2" gives the Build list's
"(Line: 6, Col: 12)" and the caret on that line at that column (the
status bar's "Col:"), with the line painted yellow; the caret moves on
with the arrow keys while the line keeps its paint. A new session does the
same."""
import os
import re

from gui_run import start
from gui_run_control import debug_key
from qen_driver import Failure, check, main, quit_cleanly, scratch

MODEL = """model Col
  declarations
    a: integer
  end-declarations
  a := 1
  a := a + * 2
  writeln(a)
end-model
"""
PLACE = re.compile(r"\(Line:\s*(\d+), Col:\s*(\d+)\) : error ")


def compile_error_place(q):
    """F7; the line and column (0-based) of the Build list's first error."""
    s = debug_key(q, "F7", "the compile's error", lambda s: PLACE.search(s["build"]) is not None)
    m = PLACE.search(s["build"])
    return int(m.group(1)) - 1, int(m.group(2)) - 1


def session(exe, artifacts, config, path, name, started):
    q = start(exe, artifacts, config, path, name, started)
    line, col = compile_error_place(q)
    check((line, col) == (5, 11), "the compiler's place of the error: %d:%d" % (line, col))
    try:
        s = q.wait("the caret at the error", lambda s: s["caret"] == "%d %d" % (line, col), timeout=5)
    except Failure:
        s = q.state()
    q.shot("caret-at-error")
    check(s["caret"] == "%d %d" % (line, col),
          "the caret at the error's line %d and column %d: caret %s" % (line, col, s["caret"]))
    try:
        s = q.wait("the status bar's column", lambda s: s["status"].split("|")[5] == "Col: %d" % col, timeout=10)
    except Failure:
        raise Failure("the status bar's column: " + q.state()["status"])
    check(s["highlightline"] == str(line), "the error's line highlighted: " + s["highlightline"])
    # the caret moves on; the highlighted line stays where the error is
    q.key("Down")
    s = q.wait("the caret a line down", lambda s: s["caret"].split()[0] == str(line + 1))
    check(s["highlightline"] == str(line), "the highlight stays on the error's line: " + s["highlightline"])
    quit_cleanly(q, name)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "col.vrl")
    with open(path, "w") as f:
        f.write(MODEL)
    session(exe, artifacts, config, path, "caret", started)
    session(exe, artifacts, config, path, "again", started)


if __name__ == "__main__":
    main(body)
