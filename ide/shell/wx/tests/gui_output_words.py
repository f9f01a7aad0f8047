"""A model's run as a modeller reads it: a model that uses no module gets no
empty "Module(s) in use: ." line in the build list, and a double click on
an error code the model printed ("E-1100") selects the whole code in the
output, not the "-" under the pointer."""
import os

from gui_run import start
from qen_driver import check, double_click_until, main, quit_cleanly, run_key, scratch

MODEL = """model Plain
  writeln("the check reported E-1100 here")
end-model
"""


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "plain.vrl")
    with open(path, "w") as f:
        f.write(MODEL)
    q = start(exe, artifacts, config, path, "output_words", started)
    s = run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and "E-1100" in s["outhead"])
    build = s["build"].split("|")
    check(any(t.startswith("Started running ") for t in build), "the run's start reported: %r" % build)
    check(not any(t.startswith("Module(s) in use:") for t in build), "no module list without modules: %r" % build)
    x, y = [int(v) for v in s["outcode"].split()]
    check(x >= 0, "the code is shown in the output")
    height = int(s["output"].split()[4])
    # the pointer on the code's "-" (its second character)
    s = double_click_until(q, x + 10, y + height // 2, "the code selected", lambda s: s.get("outsel", "") != "")
    q.shot("code-selected")
    check(s["outsel"] == "E-1100", "the double click selected the code whole: %r" % s["outsel"])
    quit_cleanly(q, "output_words")


if __name__ == "__main__":
    main(body)
