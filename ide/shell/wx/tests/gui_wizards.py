"""The code wizards in qen: the model wizard walks a new model from an empty
file through all twelve steps (a screenshot of each page), inserting the
texts at the caret, into a model that the vorla command compiles and solves;
the module wizard builds a description whose generated source, saved from
its preview, builds with -Wall -Wextra -Werror and loads into a model."""
import os
import re
import subprocess
import time

from gui_run_control import retry
from qen_driver import FRAME, TIMEOUT, Failure, check, file_dialog_path, main, move_pointer, Qen, quit_cleanly, rect, scratch, sh

WIZARD = "^Vorla assistant"


def ctl(s, name):
    return rect(s, "ctl." + name)


def click_ctl(q, name, dx=None, dy=None):
    s = q.wait("control " + name, lambda s: ("ctl." + name) in s)
    x, y, w, h = ctl(s, name)[:4]
    q.click(x + (dx if dx is not None else min(w // 2, 10)), y + (dy if dy is not None else h // 2))
    return s


def set_text(q, name, text):
    click_ctl(q, name, dx=20)
    q.key("ctrl+a")
    q.type(text)


def open_model_wizard(q):
    """Wizards > the model wizard from the frame's menu, once the frame is up."""
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    q.focus(FRAME, small=False)
    q.key("alt+z")
    q.key("1")
    return q.wait("the wizard", lambda s: s.get("wizard", "").startswith("1 "))


def goto_step(q, k):
    q.focus(WIZARD)
    click_ctl(q, "wiz.steps", dy=8)
    q.wait("step 1", lambda s: s["wizard"] == "1 1")
    for _ in range(k - 1):
        q.key("Down")
    return q.wait("step %d" % k, lambda s: s["wizard"] == "1 %d" % k)


def scalar_entity(q, step, name, want, what, tries=3):
    """Step's "scalar" choice and the entity's name, until the preview shows
    want: on a busy machine a click and the typing that follows can reach
    the step's page before it is on the screen, and are lost (choosing
    scalar again and typing the name over it change nothing more)."""
    for attempt in range(tries):
        click_ctl(q, "wiz.s%d.structure0" % step)
        set_text(q, "wiz.s%d.name" % step, name)
        try:
            return q.wait(what, lambda s: want in s["wizpreview"], timeout=TIMEOUT / tries)
        except Failure:
            if attempt == tries - 1 or q.proc.poll() is not None:
                raise


def insert(q):
    before = q.state().get("lines", "")
    click_ctl(q, "wiz.insert")


def drop_on_data_list(q, text, before=0):
    """Types the text into the preview, selects it and drags it onto step 3's
    data list; a drag the toolkit missed on a busy machine is tried again."""
    for attempt in range(3):
        s = q.state()
        x, y, w, h = ctl(s, "wiz.preview")[:4]
        q.click(x + w // 2, y + h // 2)
        q.key("ctrl+a", "Delete")
        q.type(text)
        q.key("ctrl+a")
        q.wait("the text in the preview", lambda s: s["wizpreview"].endswith(" " + text))
        time.sleep(1.2)
        tx, ty, tw, th = ctl(s, "wiz.s3.data")[:4]
        kx, ky = x + 40, y + 8
        move_pointer(kx, ky)
        sh("xdotool", "mousedown", "1")
        time.sleep(0.6)
        for k in range(1, 41):
            move_pointer(kx + (tx + tw // 2 - kx) * k // 40, ky + (ty + th // 2 - ky) * k // 40)
            time.sleep(0.12)
        time.sleep(1.5)
        sh("xdotool", "mouseup", "1")
        try:
            return q.wait("the text dropped on the data list",
                          lambda s: ctl(s, "wiz.s3.data")[4].startswith("%d|" % (before + 1)) and
                          ctl(s, "wiz.s3.data")[4].endswith("|" + text), timeout=8)
        except Failure:
            if attempt == 2:
                raise


def to_editor(q):
    q.focus(FRAME, small=False)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "wizard.vrl")
    open(model, "w").close()
    vorla = os.path.join(os.path.dirname(exe), "vorla")

    q = Qen(exe, artifacts, config, [model], name="wizards")
    started.append(q)
    q.wait("the empty model in an editor view", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1"))
    q.focus(FRAME, small=False)
    q.key("alt+z")
    q.key("1")
    s = q.wait("the wizard at step 1", lambda s: s.get("wizard") == "1 1")
    check(s["wizcaption"] == "1.Name && Type", "the caption doubles the ampersand: %s" % s["wizcaption"])
    check(s["wizpreview"].split(" ", 1)[1].startswith("!@encoding"), "step 1 previews the header")
    # no database module here: ODBC is offered greyed and off, so the defaults
    # compile; a click on it changes nothing
    s = q.wait("ODBC off", lambda s: ctl(s, "wiz.s1.odbc")[4] == "0" and "vlodbc" not in s["wizpreview"])
    click_ctl(q, "wiz.s1.odbc")
    time.sleep(0.5)
    check(ctl(q.state(), "wiz.s1.odbc")[4] == "0", "the greyed ODBC choice stays off")
    q.shot("step01")
    insert(q)
    to_editor(q)
    q.wait("the header inserted", lambda s: s["modified"] == "1")
    q.key("ctrl+End")
    q.key("Up", "Up", "Home")
    q.wait("caret before the last writeln", lambda s: s["caret"] == "10 0")

    goto_step(q, 2)
    s = q.wait("the parameters template", lambda s: "MAXTIME=300" in s["wizpreview"])
    png = q.shot("step02")
    # the preview colours the language as the editor does: the keywords
    # ("model", "parameters") blue, the comments green, over the first lines
    x, y, w, h = ctl(s, "wiz.preview")[:4]
    px = q.pixels(png, x, y, min(w, 400), min(h, 120))
    blue = sum(1 for c in px if c[2] > 180 and c[0] < 80 and c[1] < 80)
    green = sum(1 for c in px if c[1] > 90 and c[0] < 60 and c[2] < 60)
    check(blue > 20 and green > 20, "keywords blue and comments green in the preview: %d, %d" % (blue, green))

    goto_step(q, 3)
    q.shot("step03")

    goto_step(q, 4)
    scalar_entity(q, 4, "x", "x : mpvar", "a scalar variable x")
    q.shot("step04")
    insert(q)

    goto_step(q, 6)
    scalar_entity(q, 6, "Objective", "Objective : linctr", "a scalar constraint")
    q.shot("step06")
    to_editor(q)
    q.type("declarations\n")
    q.focus(WIZARD)
    insert(q)
    to_editor(q)
    q.type("end-declarations\nObjective := x\nx <= 4\n")

    goto_step(q, 5)
    click_ctl(q, "wiz.s5.max")
    q.wait("maximize", lambda s: "maximize(Objective)" in s["wizpreview"])
    q.shot("step05")
    insert(q)

    goto_step(q, 7)
    q.wait("the first control's help", lambda s: "BARITERLIMIT" in s["wizpreview"])
    q.shot("step07")

    # step 8 lists the model's identifiers: save, and open the wizard anew
    to_editor(q)
    q.key("ctrl+s")
    q.wait("saved", lambda s: s["modified"] == "0")
    q.key("alt+z")
    q.key("8")
    s = q.wait("step 8 with the identifiers", lambda s: s.get("wizard") == "1 8" and
               ctl(s, "wiz.s8.identifiers")[4].startswith("2|"))
    # the first row clicked, Down to the second: again while the preview
    # does not show it (on a loaded display the key can be lost)
    def first_then_down():
        q.focus(WIZARD)
        click_ctl(q, "wiz.s8.identifiers", dy=8)
        q.key("Down")
    retry(q, "x written", first_then_down, lambda s: "write value of x" in s["wizpreview"])
    q.shot("step08")
    insert(q)

    goto_step(q, 9)
    q.shot("step09")
    insert(q)
    # the colour bars follow their fields and write them back: a field
    # typed moves its bar, a bar moved by the keyboard changes its field
    click_ctl(q, "wiz.s9.custom")
    q.wait("the custom colour", lambda s: "QEN_RGB(255,128,0)" in s["wizpreview"] and
           ctl(s, "wiz.s9.greenbar")[4] == "128")
    set_text(q, "wiz.s9.green", "200")
    q.wait("the green bar at the typed value", lambda s: ctl(s, "wiz.s9.greenbar")[4] == "200" and
           "QEN_RGB(255,200,0)" in s["wizpreview"])
    click_ctl(q, "wiz.s9.redbar", dx=0)
    q.key("Home")
    q.wait("red moved to 0 by the keyboard", lambda s: ctl(s, "wiz.s9.redbar")[4] == "0" and
           ctl(s, "wiz.s9.red")[4] == "0" and "QEN_RGB(0,200,0)" in s["wizpreview"])
    q.key("Right")
    q.wait("red moved up by one", lambda s: ctl(s, "wiz.s9.red")[4] == "1" and "QEN_RGB(1,200,0)" in s["wizpreview"])
    q.shot("step09-custom")

    goto_step(q, 10)
    q.wait("the forall sample", lambda s: "forall loop" in s["wizpreview"])
    q.shot("step10")
    # the two modes switch both ways; the construct chosen stays chosen
    click_ctl(q, "wiz.s10.c2")
    q.wait("the repeat sample", lambda s: "repeat loop" in s["wizpreview"])
    click_ctl(q, "wiz.s10.callbacks")
    q.wait("a callback sample", lambda s: "setcallback(" in s["wizpreview"] and
           ctl(s, "wiz.s10.callbacks")[4] == "1" and ctl(s, "wiz.s10.programming")[4] == "0" and
           ctl(s, "wiz.s10.c2")[4] == "1")
    q.shot("step10-callbacks")
    click_ctl(q, "wiz.s10.programming")
    q.wait("the repeat sample again", lambda s: "repeat loop" in s["wizpreview"] and
           ctl(s, "wiz.s10.callbacks")[4] == "0" and ctl(s, "wiz.s10.programming")[4] == "1")
    click_ctl(q, "wiz.s10.callbacks")
    q.wait("callbacks again", lambda s: "setcallback(" in s["wizpreview"])
    click_ctl(q, "wiz.s10.programming")
    click_ctl(q, "wiz.s10.c0")
    q.wait("the forall sample again", lambda s: "forall loop" in s["wizpreview"] and
           ctl(s, "wiz.s10.programming")[4] == "1")
    q.shot("step10-programming")
    insert(q)

    goto_step(q, 11)
    q.wait("an empty preview", lambda s: s["wizpreview"].startswith("0 "))
    click_ctl(q, "wiz.s11.r6")
    q.wait("the optimizer log snippet", lambda s: "Disable Optimizer logs" in s["wizpreview"])
    q.shot("step11")
    insert(q)

    goto_step(q, 12)
    q.focus(WIZARD)
    click_ctl(q, "wiz.s12.examples", dy=8)
    q.wait("an example shown", lambda s: int(s["wizpreview"].split(" ")[0]) > 5)
    q.shot("step12")
    click_ctl(q, "wiz.s12.rating3")
    q.wait("the examples of difficulty 3", lambda s: s["wizpreview"].startswith("0 "))
    q.shot("step12-difficulty")
    click_ctl(q, "wiz.hide")
    q.wait("the wizard hidden", lambda s: s["wizard"].startswith("0"))

    to_editor(q)
    q.key("ctrl+s")
    q.wait("saved", lambda s: s["modified"] == "0")
    q.shot("model")
    with open(model) as f:
        text = f.read()
    r = subprocess.run([vorla, model], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120, cwd=work)
    out = r.stdout.decode(errors="replace")
    check(r.returncode == 0, "the wizard's model runs:\n%s\n%s" % (text, out))
    check(out.startswith("Begin running model\n4"), "the model solves (x = 4):\n%s" % out[:400])
    check(out.rstrip().endswith("End running model"), "the model runs to its end:\n%s" % out[-400:])

    # the module wizard
    q.key("alt+z")
    q.key("n")
    q.wait("the module wizard", lambda s: "Module wizard|" in s["dialogs"])
    q.focus("^Module wizard$")
    set_text(q, "mod.name", "guimod")
    set_text(q, "mod.cname", "GUI_K")
    set_text(q, "mod.cvalue", "7")
    click_ctl(q, "mod.addconst")
    q.wait("the constant in the tree", lambda s: ctl(s, "mod.tree")[4] == "5")
    q.key("ctrl+Page_Down")
    set_text(q, "mod.fname", "gui_f")
    click_ctl(q, "mod.addsub")
    q.wait("the procedure in the tree", lambda s: ctl(s, "mod.tree")[4] == "6")
    q.shot("module-wizard")
    click_ctl(q, "mod.viewcode")
    q.wait("the generated source", lambda s: "Produce a Vorla module (.dso)|" in s["dialogs"])
    q.shot("module-source")
    # run control's code preview: "Save &As..." beside "< Back" and "Done."
    # the toolkit's own file chooser, found by its title on the display:
    # alt+a pressed again while it does not show (a key lost as the preview
    # took the focus)
    for _ in range(3):
        q.focus("^Produce a Vorla module")
        q.key("alt+a")
        if q.appears("^Save As$", timeout=10):
            break
    target = os.path.join(work, "guimod.c")
    file_dialog_path(q, "Save As", target)
    end = time.time() + TIMEOUT
    while time.time() < end and not (os.path.exists(target) and os.path.getsize(target) > 0):
        time.sleep(0.1)
    check(os.path.exists(target), "the generated source saved")
    q.focus("^Produce a Vorla module")
    q.key("Escape")
    # a busy machine may let the click reach the dialog before it has the
    # focus back from the source window: clicked again while it stays open
    for attempt in range(3):
        q.focus("^Module wizard$")
        click_ctl(q, "mod.ok")
        try:
            q.wait("the module wizard closed", lambda s: "Module wizard|" not in s["dialogs"], timeout=10)
            break
        except Failure:
            if attempt == 2:
                raise

    include = os.path.join(source, "runtime", "core")
    dso = os.path.join(work, "guimod.dso")
    sh("cc", "-Wall", "-Wextra", "-Werror", "-shared", "-fPIC", "-I", include, "-o", dso, target)
    use = os.path.join(work, "usemod.vrl")
    with open(use, "w") as f:
        f.write('model UseMod\nuses "guimod"\nwriteln(GUI_K)\ngui_f\nwriteln("loaded")\nend-model\n')
    env = dict(os.environ, VORLA_DSO=work)
    r = subprocess.run([vorla, use], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120, env=env)
    check(r.returncode == 0 and r.stdout.decode() == "7\nloaded\n", "the module loads: %s" % r.stdout.decode())
    saved = os.path.join(config, "Vantor Tarnel", "32bit")
    check(os.path.exists(saved) and b"DSOInProgress" in open(saved, "rb").read(), "the work in progress is saved")
    quit_cleanly(q, "after the wizards")

    # the next start of the IDE restores the work in progress
    q2 = Qen(exe, artifacts, config, [], name="restart")
    started.append(q2)
    q2.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    q2.focus(FRAME, small=False)
    q2.key("alt+z")
    q2.key("n")
    s = q2.wait("the module wizard again", lambda s: "Module wizard|" in s["dialogs"] and "ctl.mod.tree" in s)
    check(ctl(s, "mod.tree")[4] == "6", "the tree restored: %s" % s["ctl.mod.tree"])
    check(ctl(s, "mod.name")[4] == "guimod", "the name restored: %s" % s["ctl.mod.name"])
    q2.shot("module-restored")
    # Reset: the four empty roots, the functions page's lists at their
    # reset choices
    click_ctl(q2, "mod.reset")
    # the question is the IDE's box over the wizard
    q2.wait("the reset question", lambda s: s["box"].startswith("Are you sure you want to reset"))
    time.sleep(0.5)
    q2.key("Return")
    s = q2.wait("the tree emptied", lambda s: ctl(s, "mod.tree")[4] == "4")
    check(ctl(s, "mod.name")[4] == "guimod", "the name stays: %s" % s["ctl.mod.name"])
    q2.focus("^Module wizard$")
    click_ctl(q2, "mod.sheet", dx=20, dy=10)
    q2.key("ctrl+Page_Down")
    q2.wait("the functions page at its reset choices",
            lambda s: ctl(s, "mod.ptype")[4] == "set of linctr" and ctl(s, "mod.return")[4] == "string")
    q2.shot("module-reset")
    q2.focus("^Module wizard$")
    q2.key("Escape")
    q2.wait("the module wizard closed", lambda s: "Module wizard|" not in s["dialogs"])
    quit_cleanly(q2, "after the restart")

    # a text dragged onto step 3's data list (here out of the preview, where
    # it is typed) becomes an entry that reads like the analysis's own; this
    # session drags a text: the leak check unwinds the toolkit's frames fully
    # (its drag source's own leak is suppressed by name, lsan.supp)
    asan = os.environ.get("ASAN_OPTIONS", "detect_leaks=1")
    q3 = Qen(exe, artifacts, config, [model], name="drop",
             extra_env={"ASAN_OPTIONS": asan + ":fast_unwind_on_malloc=0"})
    started.append(q3)
    q3.wait("the model in an editor view", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1"))
    q3.focus(FRAME, small=False)
    q3.key("alt+z")
    q3.key("3")
    q3.wait("the wizard at step 3", lambda s: s.get("wizard") == "1 3" and "ctl.wiz.s3.data" in s)
    q3.focus(WIZARD)
    s = q3.state()
    before = int(ctl(s, "wiz.s3.data")[4].split("|")[0])
    drop_on_data_list(q3, "k : integer", before)
    click_ctl(q3, "wiz.s3.data", dy=8)
    q3.focus(WIZARD)
    q3.key("End")
    q3.wait("the dropped entry read by hand", lambda s: "!assign value(s) to k:" in s["wizpreview"] and
            "k:=75" in s["wizpreview"])
    time.sleep(1.5)  # the slowed session repaints late
    q3.shot("step03-dropped")
    # the list's own entry dragged back onto it adds nothing; dragged out
    # onto the frame's search box it is the box's text
    s = q3.state()
    count = ctl(s, "wiz.s3.data")[4].split("|")[0]
    first = ctl(s, "wiz.s3.data")[4].split("|")[1]
    click_ctl(q3, "wiz.s3.data", dy=8)
    q3.focus(WIZARD)
    q3.key("Home")
    lx, ly, lw, lh = ctl(q3.state(), "wiz.s3.data")[:4]
    drag_path(lx + 30, ly + 8, lx + lw // 2, ly + lh - 20)
    time.sleep(1.0)
    check(ctl(q3.state(), "wiz.s3.data")[4].split("|")[0] == count, "the list's own entry refused: %s"
          % ctl(q3.state(), "wiz.s3.data")[4][:200])
    bx, by, bw, bh = [int(v) for v in q3.state()["searchbox"].split(" ", 4)[:4]]
    for attempt in range(3):
        drag_path(lx + 30, ly + 8, bx + bw // 2, by + bh // 2)
        try:
            q3.wait("the entry in the search box", lambda s: s["searchbox"].split(" ", 4)[4:] == [first], timeout=8)
            break
        except Failure:
            if attempt == 2:
                raise
    check(ctl(q3.state(), "wiz.s3.data")[4].split("|")[0] == count, "the entry stays in its list")
    q3.shot("step03-dragged-out")
    quit_cleanly(q3, "after the drop")


def drag_path(x0, y0, x1, y1, steps=40):
    """Presses at (x0, y0), moves to (x1, y1) in steps and releases: a drag
    the toolkit's drag and drop follows."""
    sh("xdotool", "mousemove", "--sync", str(x0), str(y0))
    sh("xdotool", "mousedown", "1")
    time.sleep(0.6)
    for k in range(1, steps + 1):
        sh("xdotool", "mousemove", "--sync", str(x0 + (x1 - x0) * k // steps), str(y0 + (y1 - y0) * k // steps))
        time.sleep(0.05)
    time.sleep(1.0)
    sh("xdotool", "mouseup", "1")


if __name__ == "__main__":
    main(body)
