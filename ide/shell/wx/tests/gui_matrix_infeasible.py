"""An infeasible LP optimised from Optimizer > "Optimize matrix file..." with
"Analyze if infeasible" ticked: the run pane opens the "IIS" tab on the
subsets found, its listing scrolling sideways to its widest line (the
Dual column was cut at the default pane's edge), and the solution summary
in the output, which has no
solution to show, lists each column's value as "N/A yet" (it printed
1e+30 as the value of every column). qen ends with 0."""
import os

from gui_matrix_run import DIALOG, INFEASIBLE, open_dialog
from qen_driver import check, Failure, main, Qen, quit_cleanly, rect, scratch, sh

ANALYZE = "Analyze if infeasible"


def summary(s):
    """The output lines after the summary's heading, up to the first empty one."""
    lines = [part.split(":", 2)[2] for part in s["outhead"].split("|")[:-1]]
    at = lines.index("Nonzero elements in the solution vector:")
    body = []
    for line in lines[at + 2:]:
        if not line:
            break
        body.append(line)
    return body


def tick(q, label):
    for _ in range(3):
        s = q.wait("the check box " + label, lambda s: ("|%s:" % label) in "|" + s["dialogchecks"])
        box = [b for b in s["dialogchecks"].split("|") if b.startswith(label + ":")][0]
        x, y, w, h, checked, enabled = [int(v) for v in box.split(":", 1)[1].split(",")]
        if checked:
            return
        q.focus(DIALOG)
        q.click(x + 8, y + h // 2)
        try:
            q.wait(label + " ticked", lambda s: (label + ":%d,%d,%d,%d,1," % (x, y, w, h)) in s["dialogchecks"],
                   timeout=8)
            return
        except Failure:
            if q.proc.poll() is not None:
                raise
    raise Failure("%s never ticked" % label)


def iis_view(s):
    """The IIS listing's widths and place: content, virtual, client, scroll
    range, thumb, left pixel shown, x, y, height, shown."""
    return [int(v) for v in s["iisview"].split()]


def scroll_the_listing(q):
    """The listing is wider than the default run pane: it scrolls sideways
    as far as its widest line (its Dual column was cut at the pane's edge)."""
    s = q.wait("the IIS listing shown", lambda s: s.get("iisview") and iis_view(s)[9] == 1)
    content, virtual, client, rng, thumb, left, x, y, h, shown = iis_view(s)
    check(content > client, "the listing (%d) wider than the pane's %d: %s" % (content, client, s["iisview"]))
    check(virtual >= content and rng >= content, "the listing scrolls as far as it reaches: %s" % s["iisview"])
    q.sh_mouse(x + client // 2, y + h // 2)
    for _ in range(40):
        if iis_view(q.state())[5] + client >= content:
            break
        sh("xdotool", "click", "7")
    s = q.wait("the listing scrolled to its right end", lambda s: iis_view(s)[5] + client >= content)
    q.shot("iis-right-end")


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    bad = os.path.join(work, "bad.lp")
    with open(bad, "w") as f:
        f.write(INFEASIBLE)
    q = Qen(exe, artifacts, config, [], name="matrix_infeasible")
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    open_dialog(q, "m")
    q.type(bad)
    tick(q, ANALYZE)
    q.shot("dialog")
    q.focus(DIALOG)
    q.key("Return")
    s = q.wait("the analysis reported and the run ended",
               lambda s: s.get("buildlast") == "Infeasibility analysis complete." and s.get("matrix", "") == "2 1 0"
               and s.get("runtab") == "IIS" and "Nonzero elements in the solution vector:" in s["outhead"])
    q.shot("iis")
    scroll_the_listing(q)
    lines = summary(s)
    check(len(lines) == 2, "a summary line for each of the 2 columns: %r" % lines)
    for line in lines:
        name, value, reduced = line.split()[0], line[-28:-14].strip(), line[-13:].strip()
        check(name in ("x", "y") and value == "N/A yet" and reduced == "N/A yet",
              "the infeasible problem's column %s: no value (%r)" % (name, line))
    quit_cleanly(q, "after the infeasible matrix")


if __name__ == "__main__":
    main(body)
