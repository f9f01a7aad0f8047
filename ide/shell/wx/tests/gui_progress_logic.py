"""The optimizer's progress for a search over logical constraints: the
facility-location MIP of gui_progress.py with an implication and an "or"
between its sites (expanded by the auxpak package into indicator rows, so
the optimizer searches a rewritten copy of the problem). The BB tree tab
fills while it runs, Pause holds the search and Pause again continues it,
and the run ends with the optimum that `vorla` gives on the command line,
the tree holding the search."""
import os
import time

from gui_progress import command_line_optimum_later, ints, model_text, pause_holds, run_end, show_tab
from gui_run import run_key, start
from qen_driver import check, main, quit_cleanly, scratch

LOGIC = ("  declarations\n    L1, L2: logctr\n  end-declarations\n"
         "  L1 := implies(open(1) >= 1, open(2) + open(3) >= 1)\n"
         "  L2 := (open(4) <= 0) or (open(5) <= 0)\n")


def logic_model(source):
    text = model_text(source)
    text = text.replace('  uses "vltrns"\n', '  uses "vltrns", "auxpak"\n', 1)
    anchor = '  setparam("realfmt"'
    check(anchor in text and '"auxpak"' in text, "the model takes the logical constraints")
    return text.replace(anchor, LOGIC + anchor, 1)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "facility_logic.vrl")
    with open(path, "w") as f:
        f.write(logic_model(source))
    command_line = command_line_optimum_later(exe, path)
    q = start(exe, artifacts, config, path, "progress_logic", started)
    show_tab(q, "BB tree", "treepage")
    s = run_key(q, "the search running", lambda s: s["run"].startswith("1 0") and ints(s, "tree")[0] > 50
                and ints(s, "treepage")[4] == 1, timeout=120)
    time.sleep(0.6)
    q.shot("tree-running")
    # Pause on the toolbar holds the search of the rewritten copy too
    px, py = pause_holds(q)
    optimum, nodes = command_line()
    check(nodes >= 300, "a search of hundreds of nodes: %d" % nodes)
    q.click(px, py)
    s, watched = run_end(q, optimum)
    # (watched by the IDE's callbacks the copy is searched without the
    # preprocessing an unwatched search may use: its own count of nodes)
    check(watched >= 300, "a watched search of hundreds of nodes: %d" % watched)
    check(ints(s, "tree")[2] == 0 and ints(s, "tree")[0] >= 0.9 * watched,
          "the tree holds the search: %s for %d nodes" % (s["tree"], watched))
    time.sleep(0.6)
    q.shot("tree-end")
    quit_cleanly(q, "progress_logic")


if __name__ == "__main__":
    main(body)
