"""The Model Explorer of a model using the logical-constraint package lists
the model's own entities and what the package makes public, never the
package's internal names (the compiler's "package~name" forms), after the
compile and after the run."""
import os

from gui_run import start
from qen_driver import check, main, quit_cleanly, run_key, scratch

MODEL = """model Logic
  uses "vltrns", "auxpak"
  declarations
    x, y: mpvar
    Either: logctr
  end-declarations
  x is_binary
  y is_binary
  Either := x >= 1 or y >= 1
  minimize(x + 2 * y)
  writeln("objective ", getobjval)
end-model
"""


def items(s):
    return [i.split("@")[0].lstrip(".") for i in s["entitytree"].split("|") if i]


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "logic.vrl")
    with open(path, "w") as f:
        f.write(MODEL)
    q = start(exe, artifacts, config, path, "explorer_package", started)
    s = run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and "objective " in s["outhead"] and "Subroutines" in items(s), timeout=90)
    q.shot("explorer")
    names = items(s)
    check("x" in names and "Either" in names, "the model's own entities listed: %r" % names)
    check(not any("~" in n for n in names), "no internal name of the package listed: %r" % names)
    quit_cleanly(q, "explorer_package")


if __name__ == "__main__":
    main(body)
