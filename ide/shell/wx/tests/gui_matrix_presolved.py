"""The presolved form of a matrix file's problem, in qen: with "Show
presolved matrix" set in Build > Options..., Optimizer > Optimize matrix
file... on afiro shows its presolved problem in the Matrix tab's "Graphical
presolved" picture and the bars of its "Scaling" histogram beside the
original's, after the run as during it. While the file is read, the build
list says "Loading <file>...", and the Stats tab shows the presolved
problem's rows, columns and elements as clp's presolve counts them."""
import os
import re
import shutil
import subprocess

from gui_matrix_run import AFIRO, start_file
from gui_matrix_views import set_matrix_options, show_run_tab, show_sub_tab, view_of
from gui_run import start
from gui_progress import ints
from qen_driver import check, main, quit_cleanly, scratch


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    mps = os.path.join(work, "afiro.mps")
    shutil.copy(AFIRO, mps)
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    q = start(exe, artifacts, config, model, "matrix_presolved", started)
    set_matrix_options(q)
    start_file(q, mps)
    q.wait("afiro solved, the Matrix tab shown",
           lambda s: s.get("matrix", "").startswith("32 ") and s.get("runtab") == "Matrix", timeout=90)
    # the file being read was named in the build list (and the status bar)
    s = q.wait("the loading in the build list", lambda s: ("Loading %s..." % mps) in s["build"].split("|"),
               timeout=10)
    q.shot("loading-reported")
    s = show_sub_tab(q, "Graphical presolved", lambda s: view_of(s, 1)[7] == 1)
    check(s["matrixhint1"] == "" and view_of(s, 1)[1] > 0, "the presolved picture of afiro: %s %r"
          % (s["matrixview1"], s["matrixhint1"]))
    q.shot("graphical-presolved")
    s = show_sub_tab(q, "Scaling", lambda s: ints(s, "histogram1")[1] == 1)
    s = q.wait("both histograms with bars", lambda s: ints(s, "histogram0")[0] > 0 and ints(s, "histogram1")[0] > 0)
    q.shot("scaling")
    # the Stats tab's presolved figures are those clp's presolve gives afiro
    out = subprocess.run(["clp", mps, "-primals"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         timeout=60).stdout.decode()
    m = re.search(r"Presolve (\d+) \(-?\d+\) rows, (\d+) \(-?\d+\) columns and (\d+) \(-?\d+\) elements", out)
    check(m is not None, "clp's presolve line: " + out[:400])
    want = "Presolved:|Rows(constraints):|%s|Columns(variables):|%s|Nonzero elements:|%s|" % m.groups()
    show_run_tab(q, "Stats")
    s = q.wait("the presolved figures on the Stats tab", lambda s: want in s.get("statstexts", ""))
    q.shot("stats")
    quit_cleanly(q, "matrix_presolved")


if __name__ == "__main__":
    main(body)
