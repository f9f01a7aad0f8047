"""The model wizard's window shows its pages whole at the size it opens
with: step 1's options and step 9's right column ("Sample applications")
lie inside the window, none cut at its right edge."""
from gui_wizards import open_model_wizard, WIZARD, goto_step
from qen_driver import FRAME, check, main, quit_cleanly, rect, scratch, sh, Qen


def window_rect(q):
    w = q.focus(WIZARD)
    geo = sh("xdotool", "getwindowgeometry", w)
    x, y = [int(v) for v in geo.split("Position:")[1].split("(")[0].strip().split(",")]
    width, height = [int(v) for v in geo.split("Geometry:")[1].strip().split("x")]
    return x, y, width, height


def inside(q, s, names, label):
    wx, wy, ww, wh = window_rect(q)
    png = q.shot(label)
    for n in names:
        check("ctlcut.wiz." + n not in s, "%s: %s is cut (shown, needed): %s (%s)" %
              (label, n, s.get("ctlcut.wiz." + n), png))
        x, y, w, h = rect(s, "ctl.wiz." + n)[:4]
        check(x + w <= wx + ww and y + h <= wy + wh,
              "%s: %s at %d..%d, %d..%d is cut by the window %d..%d, %d..%d (%s)" %
              (label, n, x, x + w, y, y + h, wx, wx + ww, wy, wy + wh, png))


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    q = Qen(exe, artifacts, config, [], name="wizard")
    started.append(q)
    open_model_wizard(q)
    s = goto_step(q, 1)
    s = q.wait("step 1's options", lambda s: "ctl.wiz.s1.odbc" in s)
    inside(q, s, ["s1.graph", "s1.odbc", "s1.explterm", "s1.noimplicit", "s1.type4"], "step1")
    s = goto_step(q, 9)
    s = q.wait("step 9's columns", lambda s: "ctl.wiz.s9.two" in s)
    inside(q, s, ["s9.one", "s9.two", "s9.x", "s9.y", "s9.zoom", "s9.sample"], "step9")
    quit_cleanly(q, "after the wizard")


if __name__ == "__main__":
    main(body)
