"""The run pane's two-chart tabs: the chart history selector and the split
slider. A small facility-location model runs in qen and searches twice
(the second time with a site closed); each search saves its MIP charts
under a time title, and the run's end saves the user graph. On "MIP search" the selector's drop-down
lists both titles (the later one marked most recent); choosing the first
with real keys brings back the first search's charts, and the live charts'
tab shows the saved ones. Dragging the split slider up moves the split
line: the MIP gap chart gets less of the page and the MIP objective chart
more; the split is kept in the settings and is the same after qen starts
again."""
import os
import time

from gui_progress import ints, model_text, show_tab
from gui_run import run_key, start
from qen_driver import check, main, quit_cleanly, scratch, sh


def page(s, key):
    """split, slider value | slider rect | selector rect, count, selection |
    upper rect | lower rect | history size, entry shown by the upper and the
    lower chart"""
    parts = [p.split() for p in s[key].split("|")]
    return {"split": int(parts[0][0]), "value": int(parts[0][1]),
            "slider": [int(v) for v in parts[1]], "selector": [int(v) for v in parts[2][:5]],
            "entries": int(parts[2][5]), "chosen": int(parts[2][6]),
            "upper": [int(v) for v in parts[3]], "lower": [int(v) for v in parts[4]],
            "saved": int(parts[5][0]), "shown": (int(parts[5][1]), int(parts[5][2]))}


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "facility.vrl")
    # two searches in one run: the second with the first site closed
    text = model_text(source, {"NF": "8", "NC": "16", "SEED": "3"})
    at = text.rindex("end-model")
    text = text[:at] + ("  Closed := open(1) = 0\n  minimize(Total)\n"
                        "  writeln(\"second \", strfmt(getobjval, 0, 6))\n") + text[at:]
    text = text.replace("    Total: linctr\n", "    Total, Closed: linctr\n", 1)
    with open(path, "w") as f:
        f.write(text)

    q = start(exe, artifacts, config, path, "history", started)
    s = run_key(q, "the run done", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and "second " in s["outtail"], timeout=180)
    check("status:0" in s["run"], "the run succeeded: " + s["run"])
    s = show_tab(q, "MIP search", "gapchart")
    m = page(s, "mippage")
    check(m["split"] == 50 and m["value"] == 50, "the split starts at 50 %%: %s" % s["mippage"])
    # the charts shown are those of the last search, saved with it
    check(m["saved"] == 2 and m["shown"] == (1, 1), "two saved charts, the last one shown: %s" % s["mippage"])
    check(m["entries"] == 4 and m["chosen"] == 0, "the selector lists the headers and both titles: %s" % s["mippage"])
    check(m["selector"][4] == 1 and m["slider"][4] == 1, "selector and slider on the screen: %s" % s["mippage"])
    time.sleep(0.5)
    q.shot("mip-live")

    # the drop-down by a click, the first title (the third entry) by keys
    x, y, w, h = m["selector"][:4]
    q.click(x + w - 12, y + h // 2)
    time.sleep(0.8)
    q.shot("history-open")
    q.key("Down", "Down", "Return")
    s = q.wait("the first search's charts shown", lambda s: page(s, "mippage")["shown"] == (0, 0), timeout=10)
    m = page(s, "mippage")
    check(m["chosen"] == 2, "the chosen entry stays shown in the selector: %s" % s["mippage"])
    time.sleep(0.5)
    q.shot("history-chosen")

    # the user graph's tab has the selector too: the run saved its graph
    s = show_tab(q, "User graph", "usergraph")
    g = [int(v) for v in s["graphhistory"].split()]
    check(g[4] == 1 and g[6] == 1 and g[5] == 3, "the user graph's selector lists its one title: %s" % s["graphhistory"])
    time.sleep(0.5)
    q.shot("user-graph")
    s = show_tab(q, "MIP search", "gapchart")
    m = page(s, "mippage")

    # the slider dragged from its middle to near its top
    sx, sy, sw, shgt = m["slider"][:4]
    before_upper, before_lower = m["upper"][3], m["lower"][3]
    q.sh_mouse(sx + sw // 2, sy + shgt // 2)
    sh("xdotool", "mousedown", "1")
    for k in range(1, 9):
        q.sh_mouse(sx + sw // 2, sy + shgt // 2 - k * shgt // 32)
        time.sleep(0.05)
    sh("xdotool", "mouseup", "1")
    s = q.wait("the split moved", lambda s: page(s, "mippage")["split"] < 40, timeout=10)
    m = page(s, "mippage")
    check(m["split"] == m["value"] and m["split"] > 10, "the split follows the slider: %s" % s["mippage"])
    check(m["upper"][3] < before_upper and m["lower"][3] > before_lower,
          "the gap chart got smaller and the objective chart larger: %d, %d then %d, %d"
          % (before_upper, before_lower, m["upper"][3], m["lower"][3]))
    split = m["split"]
    time.sleep(0.5)
    q.shot("split-moved")
    quit_cleanly(q, "history")

    # the split is the same after the next start
    q = start(exe, artifacts, config, path, "again", started)
    s = show_tab(q, "MIP search", "gapchart")
    m = page(s, "mippage")
    check(m["split"] == split and m["value"] == split, "the split kept: %d, %s" % (split, s["mippage"]))
    o = page(s, "objpage")
    check(o["split"] == 50, "the Objective tab's split is its own: %s" % s["objpage"])
    time.sleep(0.5)
    q.shot("split-kept")
    quit_cleanly(q, "again")


if __name__ == "__main__":
    main(body)
