"""Designing a form with the mouse: a button and a list dragged from the
palette onto a new form, moved and resized, the button's caption set in the
property pane, its click bound to a new procedure (whose skeleton appears in
the model file), the form saved; then a model that opens the form runs and
its click procedure prints when the button is clicked."""
import os
import shutil
import time

from studio_driver import (Failure, ModelRun, check, choose_in_combo, click, close_studio, double_click,
                           drag, form_model, held_double_click, main, move, obj, save_form, set_caption,
                           sh, start_studio, xy)

MODEL = form_model("StudioDesign")


def body(exe, vorla, source, artifacts, started):
    form = os.path.join(artifacts, "design.rsc")
    model = os.path.join(artifacts, "design.vrl")
    with open(model, "w") as f:
        f.write(MODEL)
    q = start_studio(exe, artifacts, form, [model])
    started.append(q)
    s = q.wait("the palette", lambda s: "palette_BUTTON" in s and int(s["form"].split(",")[2]) > 0)
    fx, fy = xy(s, "form")
    q.shot("new-form")

    # 1. a button and a list from the palette
    bx, by = xy(s, "palette_BUTTON")
    drag(bx, by, fx + 40, fy + 60)
    s = q.wait("the button", lambda s: "object_TAD_BUTTON_1" in s)
    check(obj(s, "TAD_BUTTON_1")[:5] == [1, 40, 60, 100, 30],
          "button dropped at (40, 60): %s" % s["object_TAD_BUTTON_1"])
    q.shot("button-dropped")
    lx, ly = xy(s, "palette_LIST")
    drag(lx, ly, fx + 40, fy + 200)
    s = q.wait("the list", lambda s: "object_TAD_LIST_1" in s)
    check(obj(s, "TAD_LIST_1")[:5] == [9, 40, 200, 100, 30],
          "list dropped at (40, 200): %s" % s["object_TAD_LIST_1"])
    q.shot("list-dropped")
    # a click on a palette item without moving, and a drop onto an object, make nothing
    click(bx, by)
    drag(bx, by, fx + 40 + 50, fy + 60 + 15)
    time.sleep(1.0)
    check(q.state()["objects"] == "2", "nothing made: %s" % q.state()["objects"])

    # 2. move the button by its inside: it follows the cursor exactly
    drag(fx + 40 + 50, fy + 60 + 15, fx + 40 + 50 + 60, fy + 60 + 15 + 20)
    s = q.wait("the button moved", lambda s: obj(s, "TAD_BUTTON_1")[1:3] == [100, 80])
    q.shot("button-moved")

    # 3. resize the list by its bottom-right corner: a list is pressed with
    # a border of one pixel, whose shift the resize allows for, so it follows
    # the cursor exactly
    lx0, ly0 = fx + 40 + 100 - 2, fy + 200 + 30 - 2
    drag(lx0, ly0, lx0 + 50, ly0 + 40)
    s = q.wait("the list resized", lambda s: obj(s, "TAD_LIST_1")[3] > 140)
    o = obj(s, "TAD_LIST_1")
    check(o[1:5] == [40, 200, 150, 70], "list resized: %s" % o)
    q.shot("list-resized")
    # and moved by its inside, exactly too
    drag(fx + 40 + 60, fy + 200 + 35, fx + 40 + 60 + 30, fy + 200 + 35 + 10)
    s = q.wait("the list moved", lambda s: obj(s, "TAD_LIST_1")[1:3] != [40, 200])
    o = obj(s, "TAD_LIST_1")
    check(o[1:5] == [70, 210, 150, 70], "list moved: %s" % o)

    # 4. the button's caption in the property pane
    set_caption(q, fx, fy, "TAD_BUTTON_1", "Press me")
    q.shot("caption-set")

    # 5. a double click on the button opens its events dialog, also one whose
    # release and second press come while the studio is still busy with the
    # first press (the form then still has the mouse for a drag of the
    # button); Escape closes the dialog
    held_double_click(q, fx + 100 + 50, fy + 80 + 15)
    q.wait("the events dialog of a double click the studio took late", lambda s: s["dialog"] == "1")
    q.shot("events-dialog-late")
    sh("xdotool", "key", "Escape")
    q.wait("the events dialog closed", lambda s: s["dialog"] == "0")
    # the button's click bound to a new procedure in the model file
    s = double_click(q, fx + 100 + 50, fy + 80 + 15, "the events dialog",
                     lambda s: s["dialog"] == "1" and "dlg_events" in s)
    check(s["dlg_events"].split("|")[:-1] ==
          ["KEYDOWN", "KEYUP", "MOUSE_LEFTDBLCLK", "MOUSE_LEFTDOWN", "MOUSE_LEFTUP", "MOUSE_MOVED",
           "MOUSE_RIGHTDBLCLK", "MOUSE_RIGHTDOWN", "MOUSE_RIGHTUP", "PRESSED"],
          "the events of a button, sorted: %s" % s["dlg_events"])
    check(s["dlg_event_text"] == "" and s["dlg_file_text"] == "-- Open another file --",
          "nothing chosen yet: no event, another file: %s" % s)
    s = choose_in_combo(q, "event", "PRESSED", "PRESSED chosen")
    check(s["dlg_event_selected"] == "PRESSED", "PRESSED taken: %s" % s["dlg_event_selected"])
    check(s["dlg_files"].split("|")[:-1] == sorted(["-- Create a new file --", "-- Open another file --", model]),
          "the files offered: %s" % s["dlg_files"])
    s = choose_in_combo(q, "file", model, "the model chosen")
    check(s["dlg_target"] == model, "the model taken: %s" % s["dlg_target"])
    # a name typed into the event's edit field is not taken
    x, y, w, h = [int(v) for v in s["dlg_event_combo"].split(",")]
    click(x + 30, y + h // 2)
    sh("xdotool", "key", "ctrl+a")
    sh("xdotool", "type", "--delay", "40", "KEYUP")
    s = q.wait("a name typed", lambda s: s["dlg_event_text"] == "KEYUP")
    check(s["dlg_event_selected"] == "PRESSED", "the typed name not taken: %s" % s["dlg_event_selected"])
    q.shot("events-dialog")
    ox, oy = xy(s, "dlg_ok")
    click(ox, oy)
    proc = "TAD_BUTTON_1_TAD_WINDOW_1_PRESSED"
    q.wait("the procedure", lambda s: s.get("event") == "procedure " + proc)
    with open(model, newline="") as f:
        text = f.read()
    check("procedure " + proc + "\r\n" in text and text.rstrip().endswith("end-model"),
          "the skeleton in the model file:\n" + text)
    q.shot("procedure-added")

    # 6. save (File > Save by its key); the toolbar has no button of its own for it
    check(s["palette_texts"].split("|")[:-1] ==
          ["Editor Options", "Snap to grid", "Resize to grid", "Controls", "Button", "Radio", "Checkbox",
           "Input", "Canvas", "Browser", "Group", "Progress", "Scrollbar (H)", "Scrollbar (V)", "Tabs",
           "Editor", "Tree", "Multilist", "List", "Droplist", "Text"],
          "the toolbar's options and palette: %s" % s["palette_texts"])
    s = save_form(q)
    with open(form, "rb") as f:
        saved = f.read().decode("cp1252")
    check('caption="Press me" state="3" name="TAD_BUTTON_1" width="100" height="30" '
          'posx="100" posy="80" class="BUTTON" />' in saved, "the saved form:\n" + saved)
    check('name="TAD_LIST_1" width="150" height="70" posx="70" posy="210" class="LIST" />'
          in saved, "the saved form:\n" + saved)
    q.shot("saved")
    opened = os.path.join(artifacts, "opened.rsc")
    shutil.copyfile(form, opened)

    # a rubber band from the empty form over both objects, then Delete
    drag(fx + 20, fy + 300, fx + 250, fy + 70)
    s = q.wait("both selected", lambda s: s["selection"] == "2")
    q.shot("band-selected")
    sh("xdotool", "key", "Delete")
    s = q.wait("both deleted", lambda s: s["objects"] == "0")
    q.shot("deleted")
    s = save_form(q)
    with open(form, "rb") as f:
        check(b"<object" not in f.read(), "the objects are gone from the saved form")
    # drags of one jump released at once, as a loaded display merges their
    # motions into the release: the drop lands at the release point, and a
    # move ends there too
    def jump(x0, y0, x1, y1):
        move(x0, y0)
        sh("xdotool", "mousedown", "1", "mousemove", str(x1), str(y1), "mouseup", "1")
    jump(bx, by, fx + 200, fy + 250)
    s = q.wait("the jump's button", lambda s: s["objects"] == "1")
    name = [k for k in s if k.startswith("object_TAD_BUTTON")][0][len("object_"):]
    check(obj(s, name)[1:3] == [200, 250], "dropped at the release point: %s" % s["object_" + name])
    # a loaded display can lose the press of a jump (the object never moves):
    # the jump is given again, as a hand would
    for attempt in range(3):
        jump(fx + 210, fy + 260, fx + 250, fy + 290)
        end = time.time() + 10
        while time.time() < end and not q.holding("the jump's move", lambda s: obj(s, name)[1:3] != [200, 250]):
            time.sleep(0.2)
        if time.time() < end:
            break
    s = q.wait("the jump's move", lambda s: obj(s, name)[1:3] != [200, 250])
    check(obj(s, name)[1:3] == [240, 280], "moved to the release point: %s" % s["object_" + name])
    q.shot("jumps")
    sh("xdotool", "key", "Delete")
    q.wait("deleted again", lambda s: s["objects"] == "0")
    save_form(q)
    close_studio(q)

    # 7. the model opens the form; a click on the button runs its procedure
    run = ModelRun(vorla, artifacts, model, ["FORM=" + opened], "model")
    win, wx, wy = run.window("^Window$")
    q.shot("model-window")
    click(wx + 100 + 50, wy + 80 + 15)
    run.wait_text("Not yet implemented.")
    q.shot("model-clicked")
    sh("timeout", "10", "xdotool", "windowfocus", "--sync", win, check=False)
    sh("xdotool", "key", "Escape")
    rc = run.end()
    out = run.text()
    check(rc == 0 and out.count("Not yet implemented.") == 1 and "window closed" in out,
          "the model's run: status %s\n%s" % (rc, out))


if __name__ == "__main__":
    main(body)
