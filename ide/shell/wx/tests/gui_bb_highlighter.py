"""The branch-and-bound tree's highlighter on the "BB tree" tab, with the
real optimizer: a facility-location MIP of a few thousand nodes runs in
qen; Pause on the execution toolbar holds the search, and the box "When
paused, highlight nodes branching on " offers the branching variables of
the tree so far; one chosen with the mouse and the keys makes the nodes
that branch on it blink yellow in the tree (pixels of screenshots);
Pause again continues, the highlight goes, and the search's end offers the
box again."""
import os
import time

from gui_progress import ints, model_text, show_tab
from gui_run import run_key, start
from qen_driver import Failure, check, main, near, quit_cleanly, scratch

YELLOW, BLUE = (255, 255, 0), (0, 0, 255)


def highlighter(s):
    """x y w h enabled entries selection highlighted shown node-x node-y"""
    return ints(s, "bbhighlighter")


# the gaps between two screenshots of the blink, which turns every 200 ms:
# on a loaded display a screenshot alone can take about one period or two,
# and gaps that differ keep the shots from meeting the same phase each time
SHOT_GAPS = (0.05, 0.13, 0.21, 0.29)


def blink_colours(q, nx, ny, timeout=60):
    """The colours the node at (nx, ny) showed in screenshots taken until it
    showed both yellow and blue, or for timeout seconds."""
    colours, end, k = set(), time.time() + timeout, 0
    while len(colours) < 2 and time.time() < end:
        shot = q.shot("highlight-%d" % k)
        px3 = q.pixels(shot, nx - 1, ny - 1, 3, 3)
        if sum(1 for c in px3 if near(c, YELLOW, 40)) >= 5:
            colours.add("yellow")
        if sum(1 for c in px3 if near(c, BLUE, 40)) >= 5:
            colours.add("blue")
        time.sleep(SHOT_GAPS[k % len(SHOT_GAPS)])
        k += 1
    return colours


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "facility.vrl")
    with open(path, "w") as f:
        f.write(model_text(source))

    q = start(exe, artifacts, config, path, "bb_highlighter", started)
    show_tab(q, "BB tree", "treepage")
    s = q.state()
    check(highlighter(s)[4] == 0 and highlighter(s)[5] == 1, "no highlighter before a search: " + s["bbhighlighter"])
    s = run_key(q, "the search running", lambda s: s["run"].startswith("1 0") and ints(s, "tree")[0] > 300
                and ints(s, "treepage")[4] == 1, timeout=120)
    check(highlighter(s)[4] == 0, "the highlighter is off while the search runs: " + s["bbhighlighter"])
    px, py = ints(s, "pausetool")
    q.click(px, py)
    s = q.wait("paused, the highlighter offered", lambda s: s["run"].split()[3] == "1"
               and highlighter(s)[4] == 1 and highlighter(s)[5] > 2, timeout=20)
    entries = s["bbhighlighterentries"].split("|")[:-1]
    check(entries[0] == "" and all(e for e in entries[1:]), "one empty entry, then the variables: %r" % entries)
    check(len(set(entries)) == len(entries), "each variable once: %r" % entries)
    time.sleep(0.6)
    q.shot("paused")
    # the mouse opens the list, the keys choose its second variable
    for _ in range(4):
        x, y, w, h = highlighter(q.state())[:4]
        q.click(x + w // 2, y + h // 2)
        time.sleep(0.8)
        q.key("Down", "Down", "Return")
        try:
            s = q.wait("a variable chosen", lambda s: highlighter(s)[6] > 0 and highlighter(s)[7] > 0, timeout=6)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
            q.key("Escape")
    chosen = entries[highlighter(s)[6]]
    marked = highlighter(s)[7]
    check(marked > 0, "nodes branching on %s highlighted: %s" % (chosen, s["bbhighlighter"]))
    # a highlighted node blinks where the tree drew it: yellow in some
    # screenshots, blue in others
    s = q.wait("a highlighted node drawn", lambda s: highlighter(s)[9] >= 0)
    nx, ny = highlighter(s)[9:11]
    colours = blink_colours(q, nx, ny)
    check(colours == {"yellow", "blue"}, "the node at %d,%d branching on %s blinks: %s" % (nx, ny, chosen, colours))
    # Pause again continues: the highlight and the list go while the search runs
    q.click(px, py)
    s = q.wait("the run goes on", lambda s: s["run"].split()[3] == "0" and highlighter(s)[7] == 0, timeout=20)
    s = q.wait("the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"), timeout=240)
    check("status:0" in s["run"], "the run succeeded: " + s["run"])
    s = q.wait("the finished tree's highlighter", lambda s: highlighter(s)[4] == 1 and highlighter(s)[5] > 2)
    time.sleep(0.6)
    q.shot("end")
    quit_cleanly(q, "bb_highlighter")


if __name__ == "__main__":
    main(body)
