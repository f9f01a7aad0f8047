"""The stop dialog's "Apply these Optimizer control parameters ..." on a
running facility search, as a user meets it: Build > Stop while the tree
grows, the choice, a node limit typed into its editor, OK. The search must
take the limit from its next nodes: the model prints far fewer nodes than
the full search of the command line, no more than the limit, with the
search stopped rather than finished; the report of the applied setting is
a line of its own. A second run with a time limit of 3 seconds ends early
in the same way. Then the gap targets and the cutoff: each applied while
the tree grows ends the search within a few hundred nodes of OK, as the
same setting made by the model before its solve (on the command line)
ends it at its root; a gap target ends it with the status that run
ends with (a cutoff below the root's bound leaves that run no solution,
while the search stopped by it keeps the incumbent it had)."""
import os
import re

from gui_progress import command_line_optimum_later, ints, model_text
from gui_run import start
from gui_run_control import build_menu, retry
from qen_driver import check, main, quit_cleanly, run_key, scratch, sh

APPLY = 1463
MORE = 1500     # the node limit: this many nodes more than the tree has when it is typed
REPORT = "-->Applying integer control settings: "
DBL_REPORT = "-->Applying double control settings: "

# the double controls applied during the search: the control, the model's
# parameter that sets it before the solve, the value (the first two far
# wider than the search's gap once it has nodes, the cutoff below the
# root's bound), the control's default as the report gives it
TARGETS = [("MIPRELSTOP", "RELSTOP", "0.5", "0.0001"),
           ("MIPABSSTOP", "ABSSTOP", "3000", "0"),
           ("MIPABSCUTOFF", "ABSCUTOFF", "3000", "1e+40")]


# a size whose search the command line ends after several thousand nodes
FACILITY = {"NF": "30", "NC": "90", "SEED": "7"}


def last_lines(s):
    """The output's last lines without their style codes and markers."""
    return [p.split(":", 2)[2] for p in s["outtail"].split("|") if p.count(":") >= 2]


def apply_controls(q, setting):
    """A run until the tree grows, then Build > Stop, the apply choice, the
    setting typed into its editor and OK; setting(nodes) gives the text and
    the most nodes the tree may have at OK. The text."""
    run_key(q, "the search with nodes", lambda s: s["run"].startswith("1 0") and ints(s, "tree")[0] > 100,
            timeout=120)
    s = retry(q, "the stop dialog", lambda: build_menu(q, "s"), lambda s: s.get("stopdialog", "") != "")
    ctl = {int(p.split(":")[0]): p.split(":")[1] for p in s["stopdialog"].split()[2:]}
    x, y = [int(v) for v in ctl[APPLY].split(",")]
    retry(q, "apply chosen", lambda: q.click(x, y), lambda s: s.get("stopdialog", "").startswith("%d 1" % APPLY))
    ex, ey, ew, eh, okx, oky = [int(v) for v in q.state()["stopeditor"].split("|")[0].split()]
    text, nodes_below = setting(ints(q.state(), "tree")[0])

    def typed():
        q.click(ex + ew // 2, ey + eh // 2)
        q.key("ctrl+a", "BackSpace")
        q.type(text)
    retry(q, "the settings typed", typed, lambda s: s.get("stopeditor", "").split("|", 1)[-1].strip() == text)
    q.shot("apply-" + text.replace("=", "-"))
    s = q.state()
    check(s["run"].startswith("1 0") and ints(s, "tree")[0] < nodes_below,
          "the search is still young at OK: %s nodes, run %s" % (ints(s, "tree")[0], s["run"]))
    at_ok = ints(s, "tree")[0]
    q.click(okx, oky)
    q.wait("the dialog closed", lambda s: s.get("stopdialog", "") == "")
    return text, at_ok


def model_end(q, what):
    s = q.wait(what, lambda s: s["run"].startswith("0 1") and "optimum " in s["outtail"], timeout=180)
    m = re.search(r"optimum (\S+) nodes (\d+) status (\d+)", s["outtail"])
    check(m is not None, "the model printed its solution: " + s["outtail"])
    return s, float(m.group(1)), int(m.group(2)), int(m.group(3))


def with_targets(text):
    """The model with parameters that set the gap targets and the cutoff
    before its solve (a negative value: left as it is)."""
    params = "".join("    %s = -1.0\n" % p for _, p, _, _ in TARGETS)
    sets = "".join('  if %s >= 0 then\n    setparam("trns_%s", %s)\n  end-if\n' % (p, c.lower(), p)
                   for c, p, _, _ in TARGETS)
    text = text.replace("    SOLVE = true\n", "    SOLVE = true\n" + params, 1)
    marker = '  setparam("realfmt", "%.15g")\n'
    check(marker in text and params in text, "the model takes the targets' parameters")
    return text.replace(marker, marker + sets, 1)


def command_line_end(exe, path, setting):
    """The optimum, nodes and status that `vorla` prints for the model with
    a parameter setting."""
    vorla = os.path.join(os.path.dirname(exe), "vorla")
    line = sh(vorla, path, setting, timeout=240).strip().splitlines()[-1]
    m = re.match(r"optimum (\S+) nodes (\d+) status (\d+)", line)
    check(m is not None, "vorla printed its end: %r" % line)
    return float(m.group(1)), int(m.group(2)), int(m.group(3))


def targets_end_search(q, exe, path, full):
    """Each gap target and the cutoff applied while the tree grows ends the
    search as the same setting made before the solve does."""
    for control, param, value, default in TARGETS:
        _, nodes_before, status_before = command_line_end(exe, path, "%s=%s" % (param, value))
        check(nodes_before <= 20, "%s=%s set before the solve ends the search at its root: %d nodes"
              % (param, value, nodes_before))
        text, at_ok = apply_controls(q, lambda n: ("%s=%s" % (control, value), full // 4))
        s, found, nodes, status = model_end(q, "the model's end after " + text)
        q.shot("target-" + control.lower())
        report = [t for t in last_lines(s) if t.startswith(DBL_REPORT)]
        check(report == [DBL_REPORT + "%s=%s(was %s)" % (control, value, default)],
              "the report of %s is a line of its own: %r" % (control, last_lines(s)))
        check(nodes <= at_ok + nodes_before + 300,
              "%s ended the search soon after OK: %d nodes, %d at OK, the full search %d"
              % (control, nodes, at_ok, full))
        if control != "MIPABSCUTOFF":
            check(status == status_before, "%s ends the search with the status set before the solve gives: "
                  "%d, before the solve %d" % (control, status, status_before))


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "facility.vrl")
    with open(path, "w") as f:
        f.write(with_targets(model_text(source, FACILITY)))
    command_line = command_line_optimum_later(exe, path)
    q = start(exe, artifacts, config, path, "stopctl", started)

    text = apply_controls(q, lambda n: ("MAXNODE=%d" % (n + MORE), n + MORE))[0]
    optimum, full = command_line()
    check(full > 4 * MORE, "the full search is long enough: %d nodes" % full)
    limit = int(text.split("=")[1])
    s, found, nodes, status = model_end(q, "the model's end after the node limit")
    q.shot("node-limit")
    report = [t for t in last_lines(s) if t.startswith(REPORT)]
    check(report == [REPORT + "MAXNODE=%d(was 2147483647)" % limit],
          "the report of the applied setting is a line of its own: %r" % last_lines(s))
    check(nodes <= limit + 20, "the search took the node limit: %d nodes, the limit %d, the full search %d"
          % (nodes, limit, full))
    check(status != 2, "the search was stopped, not finished: status %d" % status)
    check(found >= optimum - 1e-6, "the incumbent %s is no better than the optimum %s" % (found, optimum))

    # a time limit of 3 seconds, applied when the search is some seconds old
    apply_controls(q, lambda n: ("MAXTIME=3", full // 2))
    s, found, nodes, status = model_end(q, "the model's end after the time limit")
    q.shot("time-limit")
    check(nodes < full // 2, "the search took the time limit: %d nodes of %d" % (nodes, full))
    check(status != 2, "the search was stopped, not finished: status %d" % status)
    targets_end_search(q, exe, path, full)
    quit_cleanly(q, "first session")

if __name__ == "__main__":
    main(body)
