"""The optimizer's progress in the run pane, with the real optimizer: a
facility-location MIP of a few thousand nodes solved in qen. While it runs
the MIP gap chart and the branch-and-bound tree fill (screenshots at two
moments, more nodes and more drawn pixels in the second); Pause on the
execution toolbar holds the search (the tree stops growing while the run
goes on) and the Model Explorer shows the held model's data with their
values, its decision variables without, Pause again continues it; the run ends with the optimum that
`vorla` gives on the command line, and the statistics page shows the
optimizer's figures. A second run of the model in the same session draws
its own tree and gap chart again."""
import concurrent.futures
import os
import re
import time

from gui_run import run_key, start
from qen_driver import FRAME, Failure, check, entity_rect, entity_tip, main, open_entity, quit_cleanly, rect, scratch, sh

SIZE = {"NF": "25", "NC": "50", "SEED": "7"}
TREE_GREY = "rgb(188,188,188)"


def model_text(source, size=SIZE):
    with open(os.path.join(source, "bench", "facility", "facility.vrl")) as f:
        text = f.read()
    for name, value in size.items():
        text, n = re.subn(r"(\n    %s = )\d+" % name, r"\g<1>" + value, text, count=1)
        check(n == 1, "the parameter %s is in the model" % name)
    return text


def ints(s, key):
    return [int(v) for v in s[key].split()]


def tab_at(s, name):
    for part in s["runtabsxy"].split("|"):
        if part.startswith(name + ":"):
            x, y = part[len(name) + 1:].split(",")
            return int(x), int(y)
    raise Failure("no tab %r: %s" % (name, s["runtabsxy"]))


CHART_BOXES = ("MIP gap", "MIP objective", "SLP upper", "SLP lower")


def check_legends_clear(q, charts, label):
    """The charts (indices into CHART_BOXES) drew their legend beside or above
    their plot, never over it, and left the plot at least 40 % of their width;
    a screenshot of them."""
    time.sleep(0.6)
    q.shot(label)
    boxes = q.state()["mipchartboxes"].split("|")[:-1]
    for k in charts:
        v = [int(x) for x in boxes[k].split()]
        legend, plot, width = v[:4], v[4:8], v[8]
        check(plot[2] - plot[0] >= 0.4 * width, "the %s chart's plot %s is no more than a strip of its %d pixels"
              % (CHART_BOXES[k], plot, width))
        if legend[2] <= legend[0]:
            continue
        apart = legend[2] <= plot[0] or plot[2] <= legend[0] or legend[3] <= plot[1] or plot[3] <= legend[1]
        check(apart, "the %s chart's legend %s lies over its plot %s" % (CHART_BOXES[k], legend, plot))


def show_tab(q, name, page_key, extra=lambda s: True):
    """Clicks a run pane tab until its page is on the screen; a tab scrolled
    out of the narrow pane is brought in by the tab bar's arrows (the right
    one at the bar's right end, the left one at its left end). After each
    arrow click it waits for the bar to show other tabs: on a busy machine
    the bar takes longer than any fixed pause to scroll, and a click read
    before it had moved would scroll past the tab. The tries end at a
    deadline, not after a count of clicks."""
    end = time.time() + 60
    while time.time() < end:
        s = q.state()
        x, y = tab_at(s, name)
        if x < 0:
            bx, by, bw, bh = ints(s, "runtabbar")
            names = [p.split(":")[0] for p in s["runtabsxy"].split("|")[:-1]]
            seen = [p.split(":")[0] for p in s["runtabsxy"].split("|")[:-1] if not p.endswith(":-1,-1")]
            if not seen:
                # the tab bar between two layouts shows no tab yet
                time.sleep(0.3)
                continue
            ty = [int(p.split(":")[1].split(",")[1]) for p in s["runtabsxy"].split("|")[:-1]
                  if not p.endswith(":-1,-1")][0]
            right = names.index(name) > names.index(seen[-1])
            before = s["runtabsxy"]
            q.click(bx + bw - 8 if right else bx + 8, ty)
            try:
                q.wait("the run pane's tabs scrolled", lambda s: s.get("runtabsxy", before) != before, timeout=5)
            except Failure:
                if q.proc.poll() is not None:
                    raise
            continue
        q.click(x, y)
        try:
            return q.wait("the %s page shown" % name, lambda s: ints(s, page_key)[4] == 1 and extra(s), timeout=8)
        except Failure:
            if q.proc.poll() is not None:
                raise
    raise Failure("the %s page did not show" % name)


def drawn_pixels(q, png, r):
    """Pixels of the rectangle that are not the tree's grey background."""
    x, y, w, h = r[:4]
    out = sh("convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-fuzz", "4%",
             "-transparent", TREE_GREY, "-alpha", "extract", "-format", "%[fx:round(mean*w*h)]", "info:")
    return int(out.strip())


def command_line_optimum(exe, path):
    """The optimum and the node count that `vorla` prints for the model."""
    vorla = os.path.join(os.path.dirname(exe), "vorla")
    line = sh(vorla, path, timeout=240).strip().splitlines()[-1]
    m = re.match(r"optimum (\S+) nodes (\d+) status (\d+)", line)
    check(m is not None, "vorla printed its optimum: %r" % line)
    return float(m.group(1)), int(m.group(2))


def command_line_optimum_later(exe, path):
    """command_line_optimum started now on a thread of its own, so that the
    command line searches while qen starts and runs the model: a function
    that waits for the search's end and gives its optimum and node count
    (or raises its failure)."""
    pool = concurrent.futures.ThreadPoolExecutor(1)
    answer = pool.submit(command_line_optimum, exe, path)
    pool.shutdown(wait=False)
    return answer.result


def pause_holds(q):
    """Pause on the execution toolbar holds the running search: the tree
    stops growing while the run goes on. The button's place."""
    px, py = ints(q.state(), "pausetool")
    check(px >= 0, "the Pause button was found")
    q.click(px, py)
    q.wait("the run paused", lambda s: s["run"].split()[3] == "1", timeout=20)
    time.sleep(1.0)
    held = ints(q.state(), "tree")[0]
    time.sleep(2.0)
    s = q.state()
    check(s["run"].startswith("1 0") and s["run"].split()[3] == "1", "still running and paused: " + s["run"])
    check(ints(s, "tree")[0] == held, "the tree does not grow while paused: %d, then %s" % (held, s["tree"]))
    return px, py


def run_end(q, optimum):
    """The first run's end with the command line's optimum: the state and
    the node count the model printed."""
    s = q.wait("the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
               and "optimum " in s["outtail"], timeout=240)
    check("status:0" in s["run"], "the run succeeded: " + s["run"])
    m = re.search(r"optimum (\S+) nodes (\d+) status (\d+)", s["outtail"])
    check(m is not None, "the model printed its optimum: " + s["outtail"])
    check(abs(float(m.group(1)) - optimum) < 1e-6, "the same optimum as vorla: %s, %s" % (m.group(1), optimum))
    return s, int(m.group(2))


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "facility.vrl")
    with open(path, "w") as f:
        f.write(model_text(source))
    # the command line's answer, searched meanwhile
    command_line = command_line_optimum_later(exe, path)
    # (watched by the IDE's callbacks the optimizer searches this model
    # preprocessed, as on the command line: the same tree)

    q = start(exe, artifacts, config, path, "progress", started)
    # the BB tree tab chosen before the run stays chosen when the run
    # rebuilds the tabs
    show_tab(q, "BB tree", "treepage")
    s = run_key(q, "the search running", lambda s: s["run"].startswith("1 0") and ints(s, "tree")[0] > 150
                and ints(s, "treepage")[4] == 1, timeout=120)
    # the pane's timer repaints the tree a while after the state counts the
    # nodes: screenshots until the picture shows them
    first = ints(s, "tree")[0]
    png1 = q.shot_until("tree-first", lambda png, s: "" if drawn_pixels(q, png, ints(s, "treepage")) > 0
                        else "no tree drawn")
    d1 = drawn_pixels(q, png1, ints(q.state(), "treepage"))
    s = q.wait("the tree grown", lambda s: ints(s, "tree")[0] > first + 600 or s["run"].startswith("0 1"), timeout=120)
    check(s["run"].startswith("1 0"), "the search still runs at the second moment: " + s["run"])
    second = ints(s, "tree")[0]
    check(second > first, "more nodes in the second picture: %d, then %d" % (first, second))
    q.shot_until("tree-second", lambda png, s: "" if drawn_pixels(q, png, ints(s, "treepage")) > d1
                 else "no more of the tree drawn in the second picture than the %d pixels of the first" % d1)

    # Pause on the toolbar holds the search
    px, py = pause_holds(q)
    q.shot("paused")
    # the Model Explorer shows the held model: its data with their values, the
    # decision variables without (the search holds their problem)
    s = q.wait("the paused model's entities", lambda s: entity_rect(s, "Parameters") is not None
               and entity_rect(s, "....open") is not None)
    e = rect(s, "editor")
    away = (e[0] + e[2] // 2, e[1] + e[3] // 2)
    open_entity(q, "Parameters", ".NF")
    entity_tip(q, ".NF", SIZE["NF"], away, "paused-explorer-data")
    entity_tip(q, "....open", "Value(s) not available (yet).", away, "paused-explorer-variables")
    # the MIP gap chart of the search in progress (looked at while paused)
    s = show_tab(q, "MIP search", "gapchart", lambda s: ints(s, "mipchart")[0] > 0)
    time.sleep(0.6)
    q.shot("gap-running")
    gap_points = ints(q.state(), "mipchart")[0]
    check(s["run"].startswith("1 0"), "the gap chart was shown while the run goes on: " + s["run"])
    optimum, nodes = command_line()
    check(nodes >= 1000, "a search of thousands of nodes: %d" % nodes)
    # Pause again continues: the search finishes with the command line's optimum
    q.click(px, py)
    s, watched = run_end(q, optimum)
    check(watched == nodes, "the command line's tree: %d nodes, vorla %d" % (watched, nodes))
    # the statistics are the optimizer's figures
    best, bound, done = s["stats"].split()[:3]
    check(abs(float(best) - optimum) < 1e-6, "the statistics' best solution: %s" % s["stats"])
    # the proven bound: at most the optimum, within the search's relative gap
    check(float(bound) <= optimum + 1e-6 and optimum - float(bound) <= 1e-4 * max(1.0, abs(optimum)) + 1e-6,
          "the best bound: %s" % s["stats"])
    check(done == "1" and s["stats"].endswith("Solution is optimal."), "the search done: %s" % s["stats"])
    # every report placed below its parent (none waiting), about as many
    # nodes as the search solved
    check(ints(s, "tree")[2] == 0 and ints(s, "tree")[0] >= 0.9 * watched,
          "the tree holds the search: %s for %d nodes" % (s["tree"], watched))
    s = show_tab(q, "MIP search", "gapchart")
    time.sleep(0.6)
    q.shot("gap-end")
    check(ints(s, "mipchart")[0] > gap_points, "the gap chart went on after the pause: %s" % s["mipchart"])
    show_tab(q, "Stats", "statspage")
    s = q.wait("the statistics page's status", lambda s: "Solution is optimal." in s["statstexts"])
    q.shot("stats")
    texts = s["statstexts"]
    check("Solution is optimal." in texts, "the statistics page shows the status: " + texts)
    check(("%g" % optimum) in texts or ("%.2f" % optimum) in texts or ("%g" % round(optimum, 2)) in texts,
          "the statistics page shows the optimum %s: %s" % (optimum, texts))

    # a second run in the same session: its search reaches the views too
    s = run_key(q, "the second run's end", lambda s: "runs:2" in s["run"] and s["run"].startswith("0 1")
                and "optimum " in s["outtail"], timeout=300)
    check("status:0" in s["run"], "the second run succeeded: " + s["run"])
    check(ints(s, "tree")[2] == 0 and ints(s, "tree")[0] >= 0.9 * watched,
          "the second run's tree holds its search: %s" % s["tree"])
    s = show_tab(q, "MIP search", "gapchart")
    time.sleep(0.6)
    q.shot("gap-second-run")
    check(ints(s, "mipchart")[0] > 0, "the second run's gap chart has points: %s" % s["mipchart"])
    quit_cleanly(q, "progress")


if __name__ == "__main__":
    main(body)
