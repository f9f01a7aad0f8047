"""A matrix optimisation starts on fresh views: after a model ran in the
editor (its output in the run pane, its entities in the Model Explorer),
Optimizer > Optimize matrix file... on an LP file of our own empties the
run pane's output and the explorer at Start, so what the run pane then
shows is the matrix run's alone. Quitting ends with 0."""
import os
import time

from gui_matrix_run import start_file
from gui_run import lines_of, run_key, start
from qen_driver import check, main, quit_cleanly, scratch

MODEL = ('model Fresh\n  uses "vltrns"\n  declarations\n    seen: mpvar\n  end-declarations\n'
         '  seen <= 4\n  maximize(seen)\n  writeln("the model said ", getobjval)\nend-model\n')
LP = "Maximize\n obj: 3 a + 2 b\nSubject To\n c1: a + b <= 4\n c2: a <= 3\nEnd\n"


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model, lp = os.path.join(work, "fresh.vrl"), os.path.join(work, "small.lp")
    for path, text in ((model, MODEL), (lp, LP)):
        with open(path, "w") as f:
            f.write(text)
    q = start(exe, artifacts, config, model, "matrix_fresh", started)
    s = run_key(q, "the model's run", lambda s: s["run"].startswith("0 1") and "runs:1" in s["run"]
                and "the model said 4" in s["outhead"] and "seen" in s.get("entitytree", ""))
    q.shot("model-run")

    start_file(q, lp)
    s = q.wait("the LP optimised", lambda s: s.get("matrix", "").startswith("2 ") and s["matrix"].endswith(" 0")
               and s.get("runtab") == "Matrix", timeout=60)
    time.sleep(1)
    q.shot("matrix-run")
    out = [t for _, _, t in lines_of(s, "outhead")]
    check(not any("the model said" in t for t in out), "the model's output is gone from the run pane: %r" % out)
    check(out, "the matrix run wrote its own output")
    check("seen" not in s.get("entitytree", ""), "the model's entities are gone from the explorer: "
          + s.get("entitytree", ""))
    quit_cleanly(q, "qen after the matrix run")


if __name__ == "__main__":
    main(body)
