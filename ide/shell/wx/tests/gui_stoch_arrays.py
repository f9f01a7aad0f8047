"""The stochastic dashboard over arrays of random parameters, in qen, on the
scripted stochastic module of the window tests (BUILD/qentestdso/vlsp.dso):
a model with an array of "sprand" lists each of its entries with its stage;
one dragged with the mouse from the entity list into the expression box,
in front of a text already typed there, lands where the mouse let go,
without its stage prefix. The model information's labels ("sprandexps:"
the longest) end left of their counts."""
import os
import time

from gui_extviews import raise_window, run_to_dashboard, start
from qen_driver import Failure, check, main, quit_cleanly, rect, scratch, sh

MODEL = ('model SpArrays\nuses "vlsp"\ndeclarations\n  xi: array(1..3) of sprand\nend-declarations\n'
         'sp_solve\nwriteln("solved")\nend-model\n')


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    dso = os.path.join(os.path.dirname(os.path.dirname(exe)), "qentestdso")
    check(os.path.exists(os.path.join(dso, "vlsp.dso")), "the scripted module is built in " + dso)
    path = os.path.join(work, "sparrays.vrl")
    with open(path, "w") as f:
        f.write(MODEL)
    q = start(exe, artifacts, config, path, "stoch_arrays", started, dso)
    s = run_to_dashboard(q)
    # every entry of the array, with its stage
    names = s["stochentitynames"].split("|")[:-1]
    check(len(names) == 3 and all(n.endswith("xi(%d)" % (k + 1)) and n.startswith("{")
                                   for k, n in enumerate(names)), "the array's three entries listed: %r" % names)
    check(s["stochentities"].split()[0] == "3", "three random parameters: " + s["stochentities"])
    for k, pair in enumerate(s["stochinfo"].split("|")[:-1]):
        end, count = [int(v) for v in pair.split()]
        check(end < count, "information label %d ends at %d, right of its count at %d" % (k, end, count))
    raise_window("^Stochastic Dashboard$")
    # a text typed into the expression box, the caret at its start
    ex, ey, ew, eh = rect(s, "stochexpr")[:4]
    for _ in range(4):
        q.focus("^Stochastic Dashboard$")
        q.click(ex + 40, ey + eh // 2)
        time.sleep(0.3)
        q.type("+2*10")
        q.key("Home")
        try:
            s = q.wait("the typed expression", lambda s: s["stochexpr"].split(" ", 5)[4:] == ["0", "+2*10"],
                       timeout=6)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    check(s["stochexpr"].split(" ", 5)[4:] == ["0", "+2*10"], "the typed expression: " + s["stochexpr"])
    check(s.get("modified") == "0", "nothing typed into the model")
    q.shot("typed")
    # the first entry dragged from the list onto the start of the box
    lx, ly = [int(v) for v in s["stochentity0"].split()]
    dropped = None
    for attempt in range(3):
        q.click(lx, ly)
        time.sleep(0.3)
        q.sh_mouse(lx, ly)
        sh("xdotool", "mousedown", "1")
        tx, ty = ex + 3, ey + eh // 2   # left of the first character
        for k in range(1, 13):
            q.sh_mouse(lx + (tx - lx) * k // 12, ly + (ty - ly) * k // 12)
            time.sleep(0.05)
        time.sleep(0.4)
        sh("xdotool", "mouseup", "1")
        try:
            dropped = q.wait("the dropped name", lambda s: "xi(1)" in s["stochexpr"], timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    check(dropped is not None, "the dragged entry reached the expression box")
    value = dropped["stochexpr"].split(" ", 5)[5]
    check(value == "xi(1)+2*10", "the entry landed at the caret without its stage: %r" % value)
    time.sleep(0.5)
    q.shot("dropped")
    quit_cleanly(q, "stoch_arrays")


if __name__ == "__main__":
    main(body)
