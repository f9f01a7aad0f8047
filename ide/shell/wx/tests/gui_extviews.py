"""The views of solver modules outside the system, in qen, on scripted test
modules built under those modules' names (BUILD/qentestdso): a model using
the stochastic module shows the stochastic dashboard with its scenario tree
(blocks probed in the screenshot where qen reports the nodes) and the run
pane's "SP" tab with the scenario list, then the tree as blocks; the
module's own LP draws the run pane's simplex chart and writes the
optimizer's messages to the output; a model using the constraint-programming
module shows the scheduling dashboard with the solution's Gantt chart (a
task's bar probed) and the "CP search" tab, whose highlighter marks the
node branching on the label picked, and the pointer resting on the first
task's bar pops up its description with the name HTML-escaped and its
resource table whole; on the "CP
stats" tab no label runs into its value. Only the callback addresses
that qen writes into the run's parameters connect the modules to qen."""
import os
import subprocess
import time

from gui_progress import show_tab
from gui_run import run_key
from qen_driver import FRAME, Failure, Qen, check, main, near, quit_cleanly, scratch

SP_MODEL = ('model SpView\nuses "vlsp"\ndeclarations\n  xi: sprand\nend-declarations\n'
            'sp_solve\nwriteln("solved")\nend-model\n')
SP_LP_MODEL = ('model SpLp\nuses "vlsp"\nsp_solve_lp("/usr/share/coin/Data/Sample/afiro.mps")\n'
               'writeln("lp solved")\nend-model\n')
CP_MODEL = 'model CpView\nuses "tulvo"\ncp_solve\nwriteln("searched")\nend-model\n'


def ints(s, key):
    return [int(v) for v in s[key].split()[:4]]


def fields(s, key):
    return s[key].split()


def start(exe, artifacts, config, model, name, started, dso):
    q = Qen(exe, artifacts, config, [model], name=name, extra_env={"VORLA_DSO": dso})
    started.append(q)
    q.wait("the model in an editor", lambda s: s["docs"] == "1" and s["active"] == model
           and s["frame"].endswith(" 1") and s.get("run", "").startswith("0 1"))
    q.focus(FRAME, small=False)
    return q


def raise_window(name):
    """The dashboards float on the main frame under a window manager; the
    virtual display has none, so the test brings the window to the top."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
    for w in r.stdout.decode().split():
        subprocess.run(["xdotool", "windowraise", w], stderr=subprocess.DEVNULL, timeout=30)
    time.sleep(0.5)


def pixel(q, png, x, y):
    px = q.pixels(png, x, y, 1, 1)
    return px[0] if px else None


def node_centres(s):
    """The screen centres of the dashboard tree's eight nodes, by "stage:k"."""
    tx, ty = ints(s, "stochtree")[:2]
    centres = {}
    for item in fields(s, "stochtree")[5:]:
        key, _, xy = item.partition("@")
        x, y = xy.split(",")
        centres[key] = (tx + int(x), ty + int(y))
    check(len(centres) == 8, "eight nodes placed: " + s["stochtree"])
    return centres


def show_xi_values(q, centres):
    """A click on the second node of stage 2 selects its scenarios (3 to 5);
    choosing xi then lists its values in them in the text view."""
    x, y = centres["2:2"]
    q.click(x - 20, y)
    s = q.wait("scenarios 3 to 5 selected", lambda s: s["stochselected"] == "3 4 5")
    ex, ey = [int(v) for v in s["stochentity0"].split()]
    q.click(ex, ey)
    # the values list may first show what the scenario click evaluated
    # (the empty expression box) before the entity's values
    want = "[3,12%] 20|[4,18%] 20|[5,30%] 20|"
    try:
        return q.wait("the values of xi", lambda s: s["stochtext"].replace("||", "|") == want)
    except Failure:
        raise Failure("xi in the selected scenarios: " + q.state().get("stochtext", ""))


def run_to_dashboard(q):
    """Runs the model until its end with the stochastic dashboard shown."""
    s = run_key(q, "the run's end with the dashboard shown",
                lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and ints(s, "stochdash")[0] >= 0, timeout=90)
    check("status:0" in s["run"], "the run succeeded: " + s["run"])
    return s


def stochastic(exe, artifacts, config, work, started, dso):
    path = os.path.join(work, "spview.vrl")
    with open(path, "w") as f:
        f.write(SP_MODEL)
    q = start(exe, artifacts, config, path, "stochastic", started, dso)
    s = run_to_dashboard(q)
    d = fields(s, "stochdash")
    check(d[4:6] == ["5", "3"], "five scenarios in three stages: " + s["stochdash"])
    check(int(d[6]) >= 2, "the scenario data and the results refreshed it: " + s["stochdash"])
    check(s["stochlist"] == "5", "five scenarios listed: " + s["stochlist"])
    # the model's random parameter, listed with its stage
    check(s["stochentities"] == "1 {2}xi 1", "the random parameter xi of stage 2 listed: " + s["stochentities"])
    check("SP:" in s["runtabsxy"], "the run pane has its SP tab: " + s["runtabsxy"])
    s = q.wait("the tree drawn as blocks", lambda s: fields(s, "stochtree")[4] == "2")
    centres = node_centres(s)
    raise_window("^Stochastic Dashboard$")

    # beside each node's circle, the block's own fill: the root 0x00AF00,
    # an only child's shade 202, the first of three 185, the last 255
    def unfilled(png, s):
        bad = []
        for key, dx, dy, green in (("1:1", 0, 20, 0xAF), ("3:3", -20, 4, 185), ("3:5", -20, 8, 255)):
            x, y = centres[key]
            c = pixel(q, png, x + dx, y + dy)
            if not (c is not None and near(c, (0, green, 0), 12)):
                bad.append("block of node %s not filled green %d at %d,%d: %s" % (key, green, x + dx, y + dy, c))
        return "; ".join(bad)
    q.shot_until("stochastic-dashboard", unfilled)
    show_xi_values(q, centres)
    q.shot("stochastic-values")
    # the SP tab: the scenario list first (number, probability, the values
    # along the path), then the tree as blocks
    show_tab(q, "SP", "spage")
    s = q.wait("the scenario list", lambda s: s["splist"].split()[:3] == ["5", "7", "1"])
    check(s["splist"].split()[3:] == ["20%", "20"],
          "scenario 1 at 20%, scenario 5's stage-2 value 20: " + s["splist"])
    q.shot("sp-list")
    bx, by = [int(v) for v in s["spblocks"].split()[:2]]
    q.click(bx, by)
    s = q.wait("the tree as blocks", lambda s: s["spblocks"].endswith(" 1") and s["splist"].split()[2] == "0"
               and ints(s, "sptree")[0] >= 0)

    def no_blocks(png, s):
        px, py, pw, ph = ints(s, "sptree")
        greens = sum(1 for c in q.pixels(png, px, py, pw, ph) if c[0] < 40 and c[1] > 150 and c[2] < 40)
        return "" if greens > 200 else "the SP tab draws the tree's green blocks: %d pixels" % greens
    q.shot_until("sp-blocks", no_blocks)
    quit_cleanly(q, "after the stochastic model")


def stochastic_lp(exe, artifacts, config, work, started, dso):
    """The stochastic module's own optimizer problem: the run pane's simplex
    chart is drawn from its LP, and the optimizer's messages (the module's
    "tsp_verbose" is true) are in the run's output before the model's line."""
    path = os.path.join(work, "splp.vrl")
    with open(path, "w") as f:
        f.write(SP_LP_MODEL)
    q = start(exe, artifacts, config, path, "stochastic-lp", started, dso)
    s = run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"), timeout=90)
    check("status:0" in s["run"], "the run succeeded: " + s["run"])
    points = ints(s, "mipchart")[3]
    check(points > 2, "the simplex chart has the LP's points: " + s["mipchart"])
    lines = [l.split(":", 2)[2] for l in s["outhead"].split("|")[:-1]]
    check("lp solved" in lines, "the model's line is in the output: " + s["outhead"])
    before = lines[:lines.index("lp solved")] if "lp solved" in lines else []
    check(len(before) > 1 and any("-464.75" in l for l in before),
          "the optimizer's messages, one a line, with afiro's optimum come before it: " + s["outhead"])
    q.shot("stochastic-lp")
    quit_cleanly(q, "after the stochastic module's LP")


def scheduling(exe, artifacts, config, work, started, dso):
    path = os.path.join(work, "cpview.vrl")
    with open(path, "w") as f:
        f.write(CP_MODEL)
    q = start(exe, artifacts, config, path, "scheduling", started, dso)
    s = run_key(q, "the run's end with the scheduling dashboard shown",
                lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and ints(s, "scheddash")[0] >= 0, timeout=90)
    check("status:0" in s["run"], "the run succeeded: " + s["run"])
    check(fields(s, "scheddash")[4:6] == ["3", "30"], "three tasks over a span of 30: " + s["scheddash"])
    needs, chart = ints(s, "schedpanel")
    check(needs <= chart, "the dashboard's labels and boxes (to %d) end left of the Gantt chart (at %d)" % (needs, chart))
    # the tree's table: its top entry, the root and the three branches
    check(fields(s, "cpnodes") == ["5", "1"], "the search tree holds the root and three nodes: " + s["cpnodes"])
    check("CP search:" in s["runtabsxy"], "the run pane has its CP search tab: " + s["runtabsxy"])
    def layout(s):
        """The Gantt chart's bars (start and end x on the screen) and their
        rows' centres (y), as the state gives them now."""
        g = fields(s, "gantt")
        gx, gy = int(g[0]), int(g[1])
        origin, height = int(g[4]), int(g[5])
        bars = [[gx + int(v) for v in b.split(",")] for b in g[6:9]]
        return bars, [gy + origin + i * height + height // 2 for i in range(len(bars))]

    q.wait("the Gantt chart's three bars", lambda s: len(layout(s)[0]) == 3)
    raise_window("Scheduling Dashboard$")

    # the fixed tasks' bars are blue across their whole time
    def not_blue(png, s):
        bad = []
        bars, rows = layout(s)
        for i in (0, 1):
            x = (bars[i][0] + bars[i][1]) // 2
            c = pixel(q, png, x, rows[i])
            if not (c is not None and near(c, (0, 0, 255), 30)):
                bad.append("task %d's bar not blue at %d,%d: %s" % (i, x, rows[i], c))
        return "; ".join(bad)
    q.shot_until("scheduling-dashboard", not_blue)
    bars, rows = layout(q.state())
    # the pointer resting on the first task's bar: its description pops up
    x = (bars[0][0] + bars[0][1]) // 2
    for dx in (0, 3, -3, 5):
        q.sh_mouse(x + dx, rows[0])
        try:
            s = q.wait("the first task's description", lambda s: s["ganttpopup"].startswith("1 "), timeout=5)
            break
        except Exception:
            if q.proc.poll() is not None:
                raise
    s = q.wait("the first task's description", lambda s: s["ganttpopup"].startswith("1 "), timeout=5)
    # in the IDE's HTML pop-up, captioned with the task's name as it is
    check(s["ganttpopup"] == "1 cut<1>", "its caption: " + s["ganttpopup"])
    time.sleep(0.5)
    q.shot("gantt-tooltip")
    # its resource table is shown whole, not cut at the pop-up's right edge
    check(q.state().get("popupoverflow") == "0", "the pop-up's page fits across it: %s pixels beyond"
          % q.state().get("popupoverflow"))
    q.sh_mouse(10, 10)
    # the CP search tab: the highlighter lists every branching label once;
    # picking one (opened with a click, chosen with the keys) highlights
    # the node that branches on it
    show_tab(q, "CP search", "cppage")
    s = q.wait("the highlighter filled", lambda s: fields(s, "cphighlighter")[2] == "5")
    hx, hy = [int(v) for v in fields(s, "cphighlighter")[:2]]
    for _ in range(3):
        q.click(hx, hy)
        time.sleep(0.6)
        q.key("Down", "Down", "Return")
        try:
            s = q.wait("a label picked", lambda s: fields(s, "cphighlighter")[4] != "-", timeout=8)
            break
        except Exception:
            if q.proc.poll() is not None:
                raise
            q.key("Escape")
    h = fields(s, "cphighlighter")
    check(h[4] == "start(cut<1>)" and h[3] == "1", "one node highlighted for start(cut<1>): " + s["cphighlighter"])
    time.sleep(0.3)
    q.shot("cp-highlight")
    # the CP statistics: no label runs into its value
    show_tab(q, "CP stats", "cpstats")
    time.sleep(0.3)
    q.shot("cp-stats")
    s = q.state()
    check(s.get("cpstatscuts", "?") == "", "the CP statistics' labels clear of their values: %r" % s.get("cpstatscuts"))
    quit_cleanly(q, "after the scheduling model")


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    dso = os.path.join(os.path.dirname(os.path.dirname(exe)), "qentestdso")
    check(os.path.exists(os.path.join(dso, "vlsp.dso")) and os.path.exists(os.path.join(dso, "tulvo.dso")),
          "the scripted modules are built in " + dso)
    stochastic(exe, artifacts, config, work, started, dso)
    stochastic_lp(exe, artifacts, config, work, started, dso)
    scheduling(exe, artifacts, config, work, started, dso)


if __name__ == "__main__":
    main(body)
