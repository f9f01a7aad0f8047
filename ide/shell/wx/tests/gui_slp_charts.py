"""The run pane's "SLP" tab after a run of a model using the SLP module's
stand-in (BUILD/qentestdso/vltslp.dso), which solves Hock-Schittkowski
problem 71 with the real SLP library: the tab is offered, and both charts,
"SLP: Unconverged variables" and "SLP: Evolution of objective", hold one
point for each iteration the library ended with its callback (all but the
last of the iterations the module reports) and are drawn on the screen."""
import os

from gui_extviews import start
from gui_progress import check_legends_clear, ints, show_tab
from gui_run import run_key
from qen_driver import check, main, quit_cleanly, scratch, sh

MODEL = 'model SlpRun\nuses "vltslp"\nslp_solve\nwriteln("slp run done")\nend-model\n'


def coloured_pixels(png, r):
    """Pixels of a chart's rectangle that are neither grey nor white nor
    black: its series and its title."""
    x, y, w, h = r[:4]
    out = sh("convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-colorspace", "HSL",
             "-channel", "G", "-separate", "-threshold", "40%", "-format", "%[fx:round(mean*w*h)]", "info:")
    return int(out.strip())


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    dso = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(exe))), "qentestdso")
    check(os.path.exists(os.path.join(dso, "vltslp.dso")), "the SLP module's stand-in is built in " + dso)
    path = os.path.join(work, "slprun.vrl")
    with open(path, "w") as f:
        f.write(MODEL)
    q = start(exe, artifacts, config, path, "slp_charts", started, dso)
    s = run_key(q, "the SLP run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and "slp run done" in s["outtail"], timeout=120)
    check("status:0" in s["run"], "the run succeeded: " + s["run"])
    line = [l for l in s["outtail"].split("|") if "slp_solve:" in l]
    check(line, "the module reported its solve: " + s["outtail"])
    words = line[-1].split()
    iterations, objective = int(words[words.index("iterations") + 1]), float(words[words.index("objective") + 1])
    check(words[words.index("status") + 1] == "0" and iterations >= 2, "a solve of several iterations: " + line[-1])
    check(abs(objective - 17.0140173) < 1e-4, "the published optimum of HS071: %g" % objective)
    check("SLP:" in s["runtabsxy"], "the SLP tab offered: " + s["runtabsxy"])
    s = show_tab(q, "SLP", "slpcharts")
    c = ints(s, "slpcharts")
    upper, lower, points, unconverged, evolution = c[0:5], c[5:10], c[10], c[11], c[12]
    check(points == iterations - 1, "one SLP point per ended iteration: %d of %d" % (points, iterations))
    check(unconverged == points and evolution == points,
          "both charts hold every point: %d and %d of %d" % (unconverged, evolution, points))
    check(upper[4] == 1 and lower[4] == 1 and lower[1] > upper[1], "the two charts one above the other: %s" % c)

    def undrawn(png, s):
        bad = []
        for name, r in (("Unconverged variables", upper), ("Evolution of objective", lower)):
            n = coloured_pixels(png, r)
            if n <= 200:
                bad.append("the chart of %s not drawn: %d coloured pixels" % (name, n))
        return "; ".join(bad)
    q.shot_until("slp-charts", undrawn)
    # in the narrow run pane the legends stay off the plots
    check_legends_clear(q, (2, 3), "slp-legends")
    quit_cleanly(q, "slp_charts")


if __name__ == "__main__":
    main(body)
