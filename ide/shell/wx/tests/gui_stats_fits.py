"""The Stats page of a MIP fits the run pane of the default layout: after a
facility-location search every label and value of the page lies whole
inside the page (nothing passes its right or bottom edge), no text runs
into another, and the page has no sideways scroll bar. The global search,
too wide for the pane beside the LP relaxation, stands below it; the page
keeps its sections in their order and the time overheads at its bottom."""
import os
import re

from gui_matrix_views import show_run_tab
from gui_result_views import stats_fields
from gui_run import start
from qen_driver import check, main, quit_cleanly, run_key, scratch


def boxes(s):
    """The page's texts with their boxes (x, y, w, h) in page pixels."""
    texts = s["statstexts"].split("|")[:-1]
    ext = [[int(v) for v in e.split()] for e in s["statsextents"].split("|")[:-1]]
    check(len(texts) == len(ext), "a size for each text: %d texts, %d sizes" % (len(texts), len(ext)))
    return list(zip(texts, ext))


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "facility.vrl")
    with open(os.path.join(source, "bench", "facility", "facility.vrl")) as f:
        text = f.read()
    text = re.sub(r"\n    NF = \d+", "\n    NF = 4", text, count=1)
    text = re.sub(r"\n    NC = \d+", "\n    NC = 12", text, count=1)
    with open(model, "w") as f:
        f.write(text)
    q = start(exe, artifacts, config, model, "stats_fits", started)
    run_key(q, "the search's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
            and "optimum" in s.get("outtail", ""), timeout=180)
    show_run_tab(q, "Stats")
    s = q.wait("the finished search on the page",
               lambda s: stats_fields(s).get(("", "Overall status:")) == "Finished global search."
               and stats_fields(s).get(("Global search:", "Status:")) == "Solution is optimal."
               and ("Time overheads:", "Updating status:") in stats_fields(s))
    q.shot("stats")
    px, py, pw, ph, shown = [int(v) for v in s["statspage"].split()]
    check(shown == 1 and pw < 480, "the Stats page shown in the default narrow pane: " + s["statspage"])
    page, virtual, client, bar = [int(v) for v in s["statsscroll"].split()]
    check(bar == 0 and page <= client, "the page fits the pane sideways: " + s["statsscroll"])
    texts = boxes(s)
    for t, (x, y, w, h) in texts:
        check(x >= 0 and y >= 0 and x + w <= pw and y + h <= ph,
              "%r (%d %d %d %d) lies whole in the page (%d x %d)" % (t, x, y, w, h, pw, ph))
    for i, (a, ra) in enumerate(texts):
        for b, rb in texts[i + 1:]:
            check(not overlap(ra, rb), "%r %r and %r %r apart" % (a, ra, b, rb))
    order = [t for t, _ in texts if t in ("Matrix:", "LP relaxation:", "Global search:", "Time overheads:")]
    check(order == ["Matrix:", "LP relaxation:", "Global search:", "Time overheads:"], "the sections' order: %r" % order)
    at = dict((t, r) for t, r in texts)
    check(at["Global search:"][1] > at["LP relaxation:"][1] and at["Global search:"][0] == at["LP relaxation:"][0],
          "the global search below the LP relaxation: %r %r" % (at["Global search:"], at["LP relaxation:"]))
    quit_cleanly(q, "the Stats page")


if __name__ == "__main__":
    main(body)
