"""Entity names over texts with quotes, in the "View/Edit/Explore" window.

An array over a set of texts, one holding double quotes and one both kinds
of quote: its text view names each entry with quotes that keep the text
whole (single quotes around a text with double quotes; with both kinds,
double quotes with a backslash before each one inside), found there by
the window's "&Find..."."""
import os

from gui_run import run_key, start
from gui_text_view import find_text, open_text_view, text_page
from qen_driver import check, main, open_entity, quit_cleanly, scratch

MODEL = r"""model Quoted
declarations
  T = {"say \"hi\"", "it's \"x\""}
  V: array(T) of integer
end-declarations
V("say \"hi\"") := 1
V("it's \"x\"") := 2
writeln("filled ", getsize(V))
end-model
"""


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "quoted.vrl")
    with open(model, "w") as f:
        f.write(MODEL)
    q = start(exe, artifacts, config, model, "quoted_index", started)
    run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
            and "filled 2" in s.get("outtail", ""), timeout=120)
    open_entity(q, "Primitives", ".arrays:")
    open_entity(q, ".arrays:", "..V")
    s = open_text_view(q, "..V", "1 1 V")
    s = text_page(q, s, "V")
    q.shot("text")
    rect = [int(v) for v in s["textrect"].split()]
    for name in ("V('say \"hi\"')=1", 'V("it\'s \\"x\\"")=2'):
        find_text(q, rect, name)
    q.press_until("^V$", "Escape", "the text view closed", lambda s: s["textview"].startswith("0 "))
    quit_cleanly(q, "the quoted index values")


if __name__ == "__main__":
    main(body)
