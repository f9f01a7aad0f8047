"""What the studio draws is what the model opens: the form is drawn as its
outer window (caption strip and sizing border around the design surface),
sized by dragging its border's corner; a button pushed against the design
surface's bottom-right corner and the form moved to a negative X in the
property pane; saved, then opened by a model through vltad: the form loads
(a negative position is a position), its window stands where the form says
and the corner button is wholly inside the window and drawn on the screen."""
import os

from studio_driver import (ModelRun, check, click, click_handled, close_studio, drag, form_model, main, obj, save_form,
                           sh, start_studio, xy)
from gui_run_control import retry

MODEL = form_model("FormRuns", opening='writeln("loaded ", w <> -1)\nif w <> -1 then\n  TADwindowopen(w)\nend-if\n')


def rect(s, key):
    return [int(v) for v in s[key].split(",")]


def type_row(q, row, text, want):
    """The form's own properties: a click on the free surface, then the row's
    value field, and the text typed over it; again when the keys were lost."""
    for attempt in range(3):
        fx, fy = xy(q.state(), "form")
        s = click_handled(q, fx + 5, fy + 5, "the form's properties", lambda s: s["current"] == "")
        px, py = xy(s, "prop_" + row)
        click(px, py)
        sh("sleep", str(0.5 + attempt))
        sh("xdotool", "key", "ctrl+a")
        sh("xdotool", "type", "--delay", "60", "--", text)
        sh("xdotool", "key", "Return")
        try:
            return q.wait("form %s %s" % (row, text), lambda s: s["form_pos"] == want, timeout=10)
        except Exception:
            if attempt == 2:
                raise


def body(exe, vorla, source, artifacts, started):
    form = os.path.join(artifacts, "corner.rsc")
    model = os.path.join(artifacts, "corner.vrl")
    with open(model, "w") as f:
        f.write(MODEL)
    q = start_studio(exe, artifacts, form, [model])
    started.append(q)
    s = q.wait("the palette", lambda s: "palette_BUTTON" in s and int(s["form"].split(",")[2]) > 0)
    fx, fy, fw, fh = rect(s, "form")
    ox, oy, ow, oh = rect(s, "form_frame")
    check([ow, oh] == [500, 500] and [fw, fh] == [492, 466] and [fx - ox, fy - oy] == [4, 30],
          "a new form: the outer window 500 x 500 around a surface 492 x 466: %s / %s"
          % (s["form_frame"], s["form"]))
    q.shot("new-form-framed")

    # 1. the sizing border: the corner dragged 60 right and 40 down
    drag(ox + ow - 2, oy + oh - 2, ox + ow - 2 + 60, oy + oh - 2 + 40)
    s = q.wait("the form sized", lambda s: s["form_size"] == "560,540")
    fx, fy, fw, fh = rect(s, "form")
    check([fw, fh] == [552, 506], "the surface follows the outer size: %s" % s["form"])
    q.shot("form-sized")

    # 2. a button pushed past the surface's bottom-right corner stops in it
    bx, by = xy(s, "palette_BUTTON")
    drag(bx, by, fx + 40, fy + 60)
    s = q.wait("the button", lambda s: "object_TAD_BUTTON_1" in s)
    # pushed from where the state has it, again while it is not in the
    # corner: a press a loaded display took before the button was there
    # drew a selection band instead
    def push():
        _, x, y, w, h = obj(q.state(), "TAD_BUTTON_1")[:5]
        drag(fx + x + w // 2, fy + y + h // 2, fx + fw + 150, fy + fh + 150, steps=20)
    s = retry(q, "the button in the corner", push,
              lambda s: obj(s, "TAD_BUTTON_1")[1:3] == [fw - 100, fh - 30], timeout=15)
    q.shot("button-in-corner")

    # 3. the form placed left of the screen's edge
    type_row(q, "X", "-20", "-20,0")
    type_row(q, "Y", "40", "-20,40")
    q.shot("negative-x")

    s = save_form(q)
    with open(form, "rb") as f:
        saved = f.read().decode("cp1252")
    check('width="560" height="540" posx="-20" posy="40"' in saved and
          'width="100" height="30" posx="452" posy="476" class="BUTTON"' in saved,
          "the saved form:\n" + saved)
    close_studio(q)

    # 4. the model opens it: the window where the form says, the button whole
    run = ModelRun(vorla, artifacts, model, ["FORM=" + form], "model")
    win, wx, wy = run.window("^Window$")
    check([wx, wy] == [-20, 40], "the window at the form's position: %d, %d" % (wx, wy))
    geo = sh("xdotool", "getwindowgeometry", win)
    size = [int(v) for v in geo.split("Geometry:")[1].split()[0].split("x")]
    check(size[0] >= 552 and size[1] >= 506,
          "the window's client area holds the designed surface: %s" % size)
    def unfinished(shot):
        background = q.pixels(shot, wx + 300, wy + 300, 1, 1)[0]
        inside = q.pixels(shot, wx + 452, wy + 476, 100, 30)
        drawn = sum(1 for p in inside if max(abs(a - b) for a, b in zip(p, background)) > 6)
        right = q.pixels(shot, wx + 452 + 99, wy + 476, 1, 30)
        bottom = q.pixels(shot, wx + 452, wy + 476 + 29, 100, 1)
        edges = sum(1 for p in right + bottom if max(abs(a - b) for a, b in zip(p, background)) > 6)
        if drawn >= 100 and edges >= 40:
            return ""
        return "the corner button is not drawn up to its right and bottom edges: %d inside, %d on the " \
            "edges" % (drawn, edges)
    run.shot_until(q, "model-window", unfinished)
    sh("timeout", "10", "xdotool", "windowfocus", "--sync", win, check=False)
    sh("xdotool", "key", "Escape")
    rc = run.end()
    out = run.text()
    check(rc == 0 and "loaded true" in out and "window closed" in out,
          "the model's run: status %s\n%s" % (rc, out))


if __name__ == "__main__":
    main(body)
