"""The wizards label their fields as a user reads them: in the model
wizard's output and graphing step the colour fields are labelled "Red",
"Green" and "Blue", the one-array list "x:   1..n" and "y:", and the
two-array lists "x:" and "y:" (the x list told from the y list); the
module wizard's Constants page groups its type choices under "Type", labels
its fields "Name" and "Value" with ":=" between them, and the Functions
page's button reads "Add parameter" with its arrow. Each label is shown
with its text, beside or above the control it names."""

from gui_module_types import module_page, open_wizard
from gui_wizards import open_model_wizard, WIZARD, click_ctl, goto_step
from qen_driver import FRAME, check, main, quit_cleanly, scratch, Qen

# label, its text, the control it names, where the label is: "left" of it
# on its row, "above" it or "around" it (a group)
STEP9 = [
    ("s9.redlabel", "Red", "s9.red", "left"),
    ("s9.greenlabel", "Green", "s9.green", "left"),
    ("s9.bluelabel", "Blue", "s9.blue", "left"),
    ("s9.onexlabel", "x:   1..n", "s9.onelist", "above"),
    ("s9.oneylabel", "y:", "s9.onelist", "left"),
    ("s9.xlabel", "x:", "s9.x", "left"),
    ("s9.ylabel", "y:", "s9.y", "left"),
]
CONSTANTS = [
    ("mod.cnamelabel", "Name", "mod.cname", "above"),
    ("mod.cvaluelabel", "Value", "mod.cvalue", "above"),
    ("mod.cassign", ":=", "mod.cvalue", "left"),
    ("mod.ctypegroup", "Type", "mod.ctype0", "around"),
]


def control(s, name):
    """(x, y, w, h, text) of a named wizard control."""
    v = s.get("ctl.wiz." + name) or s.get("ctl." + name)
    check(v is not None, "the control %s is shown" % name)
    head = v.split(" ", 4)
    return [int(n) for n in head[:4]] + [head[4] if len(head) > 4 else ""]


def labels_placed(s, cases, shot):
    for label, text, of, where in cases:
        lx, ly, lw, lh, shown = control(s, label)
        cx, cy, cw, ch, _ = control(s, of)
        check(shown == text, "%s reads %r: %r (%s)" % (label, text, shown, shot))
        if where == "left":
            beside = lx + lw <= cx + 2 and ly < cy + ch and cy < ly + lh
            check(beside, "%s left of %s on its row: %s, %s (%s)" % (label, of, (lx, ly, lw, lh), (cx, cy, cw, ch), shot))
        elif where == "around":
            check(lx <= cx and ly <= cy and cx + cw <= lx + lw and cy + ch <= ly + lh,
                  "%s around %s: %s, %s (%s)" % (label, of, (lx, ly, lw, lh), (cx, cy, cw, ch), shot))
        else:
            check(ly + lh <= cy + 2 and lx <= cx + cw and cx <= lx + lw,
                  "%s above %s: %s, %s (%s)" % (label, of, (lx, ly, lw, lh), (cx, cy, cw, ch), shot))


def constants_page(q):
    q.focus("^Module wizard$")
    click_ctl(q, "mod.sheet", dx=20, dy=10)
    return q.step_until("ctrl+Page_Down", "the Constants page", lambda s: "ctl.mod.cname" in s, module_page)


def functions_page(q):
    return q.step_until("ctrl+Page_Down", "the Functions page", lambda s: "ctl.mod.addparam" in s, module_page)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    q = Qen(exe, artifacts, config, [], name="wizard_labels")
    started.append(q)
    open_model_wizard(q)
    goto_step(q, 9)
    s = q.wait("step 9's columns", lambda s: "ctl.wiz.s9.two" in s)
    labels_placed(s, STEP9, q.shot("step9"))
    q.press_until(WIZARD, "Escape", "the wizard closed", lambda s: s.get("wizard", "").startswith("0 "))

    open_wizard(q)
    s = constants_page(q)
    labels_placed(s, CONSTANTS, q.shot("constants"))
    s = functions_page(q)
    q.shot("functions")
    shown = control(s, "mod.addparam")[4]
    # (the toolkit gives the label's lines back joined by blanks)
    words = " ".join(shown.replace("\\n", " ").split())
    check(words == "Add parameter v", "the button reads its whole label: %r" % shown)
    q.press_until("^Module wizard$", "Escape", "the module wizard closed", lambda s: "Module wizard|" not in s["dialogs"])
    quit_cleanly(q, "after the wizards")


if __name__ == "__main__":
    main(body)
