"""The events dialog of a list, a button and the form itself, driven by the
mouse and keys: each offers its own events in sorted order; the event chosen
for the list stays the last chosen one when the button's dialog (which does
not offer it) shows no event, so that Go to Procedure there binds it; the
form's dialog shows "WINDOW" and the form's name with the window events and
keeps the target chosen before. A model file at a long path scrolls in the
file box's edit field and leaves the dialog its width."""
import os
import subprocess

from studio_driver import (check, choose_in_combo, click, close_studio, double_click, form_model, main, sh,
                           start_studio, xy)

FORM = ('<?xml version="1.0" encoding="windows-1252"?>\n'
        '<tad_head CompactMode="1" Language="English (United States)" LANGID="1033">\n'
        '   <form name="MAIN" title="Events" width="500" height="400" posx="0" posy="0">\n'
        '      <object id="1" caption="List" state="3" name="ITEMS" width="120" height="80" '
        'posx="10" posy="10" class="LIST" />\n'
        '      <object id="2" caption="OK" state="3" name="OK_BUTTON" width="100" height="30" '
        'posx="10" posy="150" class="BUTTON" />\n'
        '   </form>\n</tad_head>\n')

MOUSE_AND_KEYS = ["KEYDOWN", "KEYUP", "MOUSE_LEFTDBLCLK", "MOUSE_LEFTDOWN", "MOUSE_LEFTUP", "MOUSE_MOVED",
                  "MOUSE_RIGHTDBLCLK", "MOUSE_RIGHTDOWN", "MOUSE_RIGHTUP"]
WINDOW_EVENTS = ["MENU", "TIMER", "WINDOW_CLOSED", "WINDOW_CLOSING", "WINDOW_HIDDEN", "WINDOW_MOVED",
                 "WINDOW_OPENED", "WINDOW_RESIZED", "WINDOW_SHOWN"]


def dialog_width():
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Events Dialog$"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
    check(ids, "the events dialog's window")
    geo = sh("xdotool", "getwindowgeometry", ids[0].decode())
    return int(geo.split("Geometry:")[1].split("x")[0])


def open_dialog(q, x, y, what, type_, name):
    s = double_click(q, x, y, what, lambda s: s["dialog"] == "1" and "dlg_events" in s)
    check((s.get("dlg_type"), s.get("dlg_name")) == (type_, name), "%s: type and name %s, %s" %
          (what, s.get("dlg_type"), s.get("dlg_name")))
    return s


def go_to_procedure(q, s, proc, model):
    click(*xy(s, "dlg_ok"))
    q.wait("the procedure " + proc, lambda s: s["dialog"] == "0" and s.get("event") == "procedure " + proc)
    with open(model, newline="") as f:
        check("procedure " + proc + "\r\n" in f.read(), "%s in the model file" % proc)


def body(exe, vorla, source, artifacts, started):
    form = os.path.join(artifacts, "events.rsc")
    with open(form, "w") as f:
        f.write(FORM)
    folder = os.path.join(artifacts, *[c * 60 for c in "def"])
    os.makedirs(folder, exist_ok=True)
    model = os.path.join(folder, "events.vrl")
    with open(model, "w") as f:
        f.write(form_model("Events"))
    q = start_studio(exe, artifacts, form, [model])
    started.append(q)
    s = q.wait("the form", lambda s: s.get("objects") == "2" and int(s["form"].split(",")[2]) > 0)
    fx, fy = xy(s, "form")

    # the list: the mouse and key events and SELECTION; SELECTION chosen, then Cancel
    s = open_dialog(q, fx + 70, fy + 50, "the list's dialog", "LIST", "ITEMS")
    check(s["dlg_events"].split("|")[:-1] == sorted(MOUSE_AND_KEYS + ["SELECTION"]),
          "the list's events: %s" % s["dlg_events"])
    check(s["dlg_files"].split("|")[:-1] == sorted(["-- Create a new file --", "-- Open another file --", model]),
          "the files offered: %s" % s["dlg_files"])
    width = dialog_width()
    check(width < 800, "the dialog keeps its width beside a long path: %d pixels" % width)
    q.shot("list-dialog")
    choose_in_combo(q, "event", "SELECTION", "SELECTION chosen")
    sh("xdotool", "key", "Escape")
    q.wait("the list's dialog cancelled", lambda s: s["dialog"] == "0")

    # the button: no SELECTION, so no event shown; Go to Procedure binds SELECTION
    s = open_dialog(q, fx + 60, fy + 165, "the button's dialog", "BUTTON", "OK_BUTTON")
    check(s["dlg_events"].split("|")[:-1] == sorted(MOUSE_AND_KEYS + ["PRESSED"]),
          "the button's events: %s" % s["dlg_events"])
    check(s["dlg_event_text"] == "" and s["dlg_event_selected"] == "SELECTION",
          "no event shown, SELECTION the last chosen: %r, %r" % (s["dlg_event_text"], s["dlg_event_selected"]))
    s = choose_in_combo(q, "file", model, "the model chosen")
    q.shot("button-dialog")
    go_to_procedure(q, s, "OK_BUTTON_MAIN_SELECTION", model)

    # the form itself: the window events, the model still the target
    s = open_dialog(q, fx + 300, fy + 300, "the form's dialog", "WINDOW", "MAIN")
    check(s["dlg_events"].split("|")[:-1] == sorted(MOUSE_AND_KEYS + WINDOW_EVENTS),
          "the form's events: %s" % s["dlg_events"])
    check(s["dlg_file_text"] == model, "the last chosen target shown: %s" % s["dlg_file_text"])
    s = choose_in_combo(q, "event", "WINDOW_OPENED", "WINDOW_OPENED chosen")
    q.shot("form-dialog")
    go_to_procedure(q, s, "MAIN_WINDOW_OPENED", model)
    close_studio(q)


if __name__ == "__main__":
    main(body)
