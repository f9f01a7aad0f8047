"""The Simplex chart's axes after a run of the transport model: each
vertical axis title (drawn turned, "Iteration" on the right) keeps clear of
its axis' numbers, which stand between the title and the plot; the bottom
axis's numbers in the run pane's default width stand apart, none drawn
over another (they ran together as "0 0.010.020.03...")."""
import os
import shutil
import time

from gui_progress import show_tab
from gui_run import run_key, start
from qen_driver import check, main, quit_cleanly, scratch


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), path)
    q = start(exe, artifacts, config, path, "chart_axes", started)
    run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"))
    show_tab(q, "Objective", "simplexchart")
    s = q.wait("the Simplex chart's axes drawn",
               lambda s: [int(v) for v in s.get("simplexaxes", "-1 -1 -1 -1").split()][2] >= 0)
    time.sleep(0.5)
    q.shot("simplex-axes")
    left_title, left_numbers, right_numbers, right_title = [int(v) for v in s["simplexaxes"].split()]
    check(left_title <= left_numbers, "the left title ends (%d) before its numbers start (%d)" % (left_title, left_numbers))
    check(right_numbers <= right_title, "the right numbers end (%d) before the \"Iteration\" title starts (%d)"
          % (right_numbers, right_title))
    bottom = [tuple(int(v) for v in span.split(",")) for span in s.get("simplexbottom", "").split("|")[:-1]]
    check(len(bottom) >= 2, "the bottom axis has its numbers: %r" % bottom)
    for (l0, r0), (l1, r1) in zip(bottom, bottom[1:]):
        check(l1 > r0, "the bottom axis's numbers stand apart: %r" % bottom)
    quit_cleanly(q, "chart_axes")


if __name__ == "__main__":
    main(body)
