"""The IDE's one message box belongs to the window it is shown for: a
refused entry of the module wizard gives the IDE's warning box (its title
"Tarnel-QEN"), centred on the wizard and modal to it (the wizard takes no
key while it shows); its Reset question is the same box with the
question's buttons, and No keeps the description. The frame's own box
(closing a changed document) belongs to the frame."""
import os
import time

from gui_module_wizard_close import open_wizard
from gui_wizards import click_ctl, ctl, set_text
from qen_driver import FRAME, Failure, Qen, check, main, quit_cleanly, scratch, sh

WIZARD = "^Module wizard$"
BOX = "^Tarnel-QEN$"


def geometry(w):
    """(x, y, width, height) of a window, from xdotool."""
    out = sh("xdotool", "getwindowgeometry", w, check=False)
    x, y = [int(v) for v in out.split("Position:")[1].split()[0].split(",")]
    width, height = [int(v) for v in out.split("Geometry:")[1].split()[0].split("x")]
    return x, y, width, height


def centre(g):
    return g[0] + g[2] // 2, g[1] + g[3] // 2


def box_over(q, parent, what, pred):
    """Waits for the box (its state and its window) and checks that it is
    centred on the parent window; returns the state."""
    s = q.wait(what, lambda s: s.get("box", "") != "" and pred(s) and len(q.windows(BOX)) == 1)
    box = geometry(q.windows(BOX)[0])
    s = q.wait(what + " placed", lambda s: geometry(q.windows(BOX)[0])[:2] != (0, 0), timeout=10)
    box = geometry(q.windows(BOX)[0])
    owner = geometry(q.windows(parent)[0])
    (bx, by), (ox, oy) = centre(box), centre(owner)
    check(abs(bx - ox) <= 30 and abs(by - oy) <= 60,
          "%s centred on %s: the box %r, the window %r" % (what, parent, box, owner))
    return s


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "boxes.vrl")
    with open(model, "w") as f:
        f.write("model Boxes\nend-model\n")
    q = Qen(exe, artifacts, config, [model], name="boxes")
    started.append(q)
    q.wait("the model in an editor", lambda s: s["docs"] == "1" and s["active"] == model and s["frame"].endswith(" 1"))

    # a refused constant: the warning box over the wizard
    open_wizard(q)
    set_text(q, "mod.cname", "bad_k")
    set_text(q, "mod.cvalue", "hello")
    click_ctl(q, "mod.addconst")
    s = box_over(q, WIZARD, "the warning box", lambda s: s["box"].startswith("Invalid integer"))
    check(s["boxparent"] == "Module wizard" and s["boxkind"] == "1",
          "the warning belongs to the wizard: %r %r" % (s["boxparent"], s["boxkind"]))
    q.shot("warning-over-wizard")
    # modal: a key sent to the wizard does not reach its fields
    before = s["ctl.mod.cvalue"]
    wid = q.windows(WIZARD)[0]
    sh("xdotool", "key", "--window", wid, "x", check=False)
    time.sleep(0.5)
    check(q.state()["box"].startswith("Invalid integer"), "the box stays while the wizard is sent a key")
    q.press_until(BOX, "Return", "the warning closed", lambda s: s["box"] == "")
    check(ctl(q.state(), "mod.tree")[4] == ctl(s, "mod.tree")[4], "the refused constant is not added")

    # Reset: the question box with Yes and No over the wizard; No keeps the work
    empty = ctl(q.state(), "mod.tree")[4]
    set_text(q, "mod.cvalue", "7")
    click_ctl(q, "mod.addconst")
    s = q.wait("the constant added", lambda s: ctl(s, "mod.tree")[4] != empty)
    tree = ctl(s, "mod.tree")[4]
    click_ctl(q, "mod.reset")
    s = box_over(q, WIZARD, "the reset question", lambda s: s["box"].startswith("Are you sure you want to reset"))
    check(s["boxparent"] == "Module wizard" and s["boxkind"] == "3", "the question belongs to the wizard: %r %r"
          % (s["boxparent"], s["boxkind"]))
    q.shot("question-over-wizard")
    q.press_until(BOX, "alt+n", "the question answered No", lambda s: s["box"] == "")
    check(ctl(q.state(), "mod.tree")[4] == tree, "No keeps the description: %s" % q.state()["ctl.mod.tree"])
    q.press_until(WIZARD, "Escape", "the module wizard closed", lambda s: "Module wizard|" not in s["dialogs"])

    # the frame's own box: File > Close of a changed document asks over the frame
    q.focus(FRAME, small=False)
    q.key("ctrl+End")
    q.type("! changed")
    q.wait("the document modified", lambda s: s["modified"] == "1")
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("alt+f")
        q.key("c")
        try:
            s = q.wait("the save question", lambda s: s["box"].startswith("Save"), timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
            q.key("Escape")
    s = q.wait("the save question", lambda s: s["box"].startswith("Save"), timeout=1)
    check(s["boxparent"].startswith("Tarnel-QEN - "), "the frame's question belongs to the frame: %r" % s["boxparent"])
    q.shot("question-over-frame")
    q.press_until(FRAME, "alt+n", "answered No, the document closed", lambda s: s["box"] == "" and s["docs"] == "0",
                  small=True)
    quit_cleanly(q, "boxes")


if __name__ == "__main__":
    main(body)
