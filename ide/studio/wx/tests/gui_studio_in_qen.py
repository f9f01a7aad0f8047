"""The studio inside qen: a project's form file opened from the project tree
is a document whose page is the form editor, with the palette and the
property pane shown as docking panes (the run, info and explorer panes
hidden). A button dragged from the palette onto the form, its click bound
to a new procedure: the skeleton goes into the open model's editor (marked
modified, not yet on disk). Both are saved; the panes follow the active
document: the model's tab hides the studio's panes again. File > New
Resource names a new form file, which opens as the next form of the counter
with the palette and the property pane; a button dropped on it is saved,
and the file opened again reads back as made. Screenshots are kept."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "shell", "wx", "tests"))
from qen_driver import (FRAME, TIMEOUT, Failure, Qen, check, main, move_pointer, quit_cleanly,  # noqa: E402
                        file_dialog_path, scratch, sh)
from studio_driver import choose_in_combo, click, double_click, drag, obj, steady, xy  # noqa: E402

MODEL = """model StudioInQen
uses "vltad"
declarations
  w: integer
end-declarations
writeln("opened")

end-model
"""

PROC = "TAD_BUTTON_1_TAD_WINDOW_1_PRESSED"


class StudioState:
    """The state the active form's studio windows write beside qen's."""

    def __init__(self, q):
        self.q, self.path = q, q.state_path + ".studio"

    def state(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
        except OSError:
            return {}
        return dict(line.partition("=")[::2] for line in lines)

    def holding(self, what, pred):
        """The studio state when it shows pred now, else None; fails once qen
        has ended."""
        if self.q.proc.poll() is not None:
            raise Failure("qen ended while waiting for %s" % what)
        s = self.state()
        try:
            if s and pred(s):
                return s
        except (KeyError, ValueError, IndexError):
            pass
        return None

    def wait(self, what, pred, timeout=TIMEOUT):
        end = time.time() + timeout
        while time.time() < end:
            s = self.holding(what, pred)
            if s:
                return s
            time.sleep(0.1)
        self.q.shot("timeout")
        raise Failure("timed out waiting for %s; studio state:\n%s" % (what, self.state()))

    def save(self, keys, what, pred=lambda s: True, tries=4):
        """Saves the form in front as a user does, by the keys pressed on
        qen's frame (Ctrl+S, or Alt+F and S for File > Save), until the
        studio says it was saved and pred holds: keys pressed while the frame
        is still taking its focus can be lost."""
        seq = int(self.state().get("seq", "0"))
        done = lambda s: int(s["seq"]) > seq and s.get("event") == "saved" and s["modified"] == "0" and pred(s)
        for attempt in range(tries):
            self.q.focus(FRAME, small=False)
            self.q.key(*keys)
            end = time.time() + TIMEOUT / tries
            while time.time() < end:
                s = self.holding(what, done)
                if s:
                    return s
                time.sleep(0.1)
            self.q.key("Escape")
        return self.wait(what, done, timeout=1)

    def steady(self, what, keys, timeout=TIMEOUT):
        """The studio state once the panes hold still (studio_driver.steady)."""
        try:
            return steady(self.state, what, keys, timeout)
        except Failure:
            self.q.shot("timeout")
            raise Failure("timed out waiting for %s: %s still moving; studio state:\n%s" % (what, keys, self.state()))


def panes(s):
    return dict(p.split(":") for p in s["panes"].split())


def studio_panes(s):
    p = panes(s)
    return p["61220"] == "1" and p["61218"] == "1" and p["61216"] == "0" and p["61217"] == "0"


def normal_panes(s):
    p = panes(s)
    return p["61220"] == "0" and p["61218"] == "0" and p["61216"] == "1" and p["61217"] == "1"


def tree_node(s, text):
    for part in s.get("projectnodes", "").split("|"):
        head, _, r = part.rpartition("@")
        if r and head.split(":", 1)[1].rsplit(":", 1)[0] == text:
            x, y, w, h = (int(v) for v in r.split(","))
            return x + min(w // 2, 40), y + h // 2
    raise Failure("no node %r in the tree: %s" % (text, s.get("projectnodes")))


def open_from_tree(q, text, what, pred, tries=3):
    """A double click on a node of the project tree until pred holds."""
    for attempt in range(tries):
        x, y = tree_node(q.state(), text)
        move_pointer(x, y)
        sh("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        try:
            return q.wait(what, pred, timeout=TIMEOUT / tries)
        except Failure:
            if attempt == tries - 1 or q.proc.poll() is not None:
                raise


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "design.vrl")
    form = os.path.join(work, "design.rsc")
    with open(model, "w") as f:
        f.write(MODEL)
    open(form, "w").close()  # a new, empty form file
    broken = os.path.join(work, "notes.rsc")
    with open(broken, "w") as f:
        f.write("these are notes, not a form\n")
    ipj = os.path.join(work, "design.ipj")
    with open(ipj, "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n'
                '<qen_project expanded="1" version="1.0">\n\t<files>\n'
                '\t\t<file name="design.rsc"/>\n\t\t<file name="design.vrl"/>\n'
                '\t\t<file name="notes.rsc"/>\n'
                '\t</files>\n</qen_project>\n')

    q = Qen(exe, artifacts, config, name="qen")
    started.append(q)
    studio = StudioState(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    q.menu_until_window(["alt+p", "o"], "^Open$")
    file_dialog_path(q, "Open", ipj)
    q.wait("the project", lambda s: s.get("project") == ipj and "design.rsc" in s.get("projectnodes", ""))
    q.focus(FRAME, small=False)
    q.key("alt+v")
    q.key("p")
    q.wait("the project explorer shown", lambda s: s.get("projectshown") == "1")

    # the model, then the form, opened from the project tree
    s = open_from_tree(q, "design.vrl", "the model opened",
                       lambda s: s.get("active", "").endswith("design.vrl"))
    check(normal_panes(s), "a model shows the normal panes: %s" % s["panes"])
    # a ".rsc" file that is no form is refused, not opened as an empty form
    # that saving would write over it
    open_from_tree(q, "notes.rsc", "the refusal",
                   lambda s: "is not a form file that the studio can read" in s.get("box", ""))
    q.shot("not-a-form")
    q.key("Return")
    s = q.wait("the box closed", lambda s: s.get("box", "") == "")
    check(s["docs"] == "1" and normal_panes(s), "nothing opened: %s %s" % (s["docs"], s["panes"]))
    with open(broken) as f:
        check(f.read() == "these are notes, not a form\n", "the refused file is unchanged")
    open_from_tree(q, "design.rsc", "the form opened",
                   lambda s: s.get("docs") == "2" and studio_panes(s))
    # the state names the active document and the form that wrote it: both
    # must be this form
    st = studio.wait("the form's windows", lambda s: "palette_BUTTON" in s and
                     s["studio_shown"] == "1" and s["active_form"] == form and
                     s.get("form_path") == form and int(s["form"].split(",")[2]) > 0)
    check(st["form_name"] == "TAD_WINDOW_1" and st["objects"] == "0" and st["modified"] == "0",
          "a new form, not modified: %s" % st)
    st = studio.steady("the panes laid out", ("form", "palette_BUTTON"))
    q.shot("form-opened")

    # a button from the palette onto the form
    fx, fy = xy(st, "form")
    bx, by = xy(st, "palette_BUTTON")
    drag(bx, by, fx + 40, fy + 60)
    st = studio.wait("the button", lambda s: "object_TAD_BUTTON_1" in s and s["modified"] == "1")
    check(obj(st, "TAD_BUTTON_1")[:5] == [1, 40, 60, 100, 30],
          "the button dropped at (40, 60): %s" % st["object_TAD_BUTTON_1"])
    check(st["form_tab"] == "design.rsc *", "the form's tab marked modified: %r" % st["form_tab"])
    q.shot("button-dropped")

    # its click bound to a new procedure of the open model
    st = double_click(studio, fx + 40 + 50, fy + 60 + 15, "the events dialog",
                      lambda s: s["dialog"] == "1" and "dlg_events" in s)
    st = choose_in_combo(studio, "event", "PRESSED", "PRESSED chosen")
    check(st["dlg_event_selected"] == "PRESSED", "PRESSED taken: %s" % st["dlg_event_selected"])
    check(model in st["dlg_files"].split("|"), "the open model is offered: %s" % st["dlg_files"])
    st = choose_in_combo(studio, "file", model, "the model chosen")
    check(st["dlg_target"] == model, "the model taken: %s" % st["dlg_target"])
    q.shot("events-dialog")
    seq = int(st["seq"])
    click(*xy(st, "dlg_ok"))
    # the studio tells "procedure NAME" and, as the model's editor comes to
    # the front, "panes": on a busy machine the second may have replaced the
    # first before it is read, so either one after the click will do; what
    # the binding did is checked in the editor below
    studio.wait("the procedure", lambda s: int(s["seq"]) > seq and
                s.get("event") in ("procedure " + PROC, "panes"))
    # the model's editor in front, modified, its caret on the new procedure;
    # the file itself unchanged until it is saved
    s = q.wait("the skeleton in the editor",
               lambda s: s.get("active") == model and s["modified"] == "1" and
               s["curline"] == "procedure " + PROC)
    check(s["tab"] == "design.vrl *", "the model's tab marked modified: %r" % s["tab"])
    check(normal_panes(s), "the model in front shows the normal panes: %s" % s["panes"])
    with open(model) as f:
        check(f.read() == MODEL, "the model file is not written by the binding")
    q.shot("skeleton-in-editor")

    # the form brought forward again from the tree, saved by File > Save's key
    open_from_tree(q, "design.rsc", "the form in front", lambda s: studio_panes(s))
    st = studio.wait("the form shown", lambda s: s["active_form"] == form and s.get("form_path") == form)
    q.shot("form-again")
    st = studio.save(["ctrl+s"], "the form saved", lambda s: s["form_tab"] == "design.rsc")
    with open(form, "rb") as f:
        saved = f.read().decode("cp1252")
    check('name="TAD_BUTTON_1" width="100" height="30" posx="40" posy="60" class="BUTTON" />'
          in saved and 'name="TAD_WINDOW_1"' in saved, "the saved form:\n" + saved)

    # the model's tab: the studio's panes go; Ctrl+S saves the model
    px, py = [int(v) for v in st["form_page"].split(",")[:2]]
    for attempt in range(3):
        click(px + 30, py - 12)
        try:
            s = q.wait("the model's tab", lambda s: s.get("active") == model, timeout=10)
            break
        except Failure:
            if attempt == 2:
                raise
    s = q.wait("the normal panes", normal_panes)
    studio.wait("the studio not in use", lambda s: s["studio_shown"] == "0")
    q.shot("model-again")
    s = q.press_until(FRAME, "ctrl+s", "the model saved",
                      lambda s: s["modified"] == "0" and s["tab"] == "design.vrl", small=False)
    with open(model, newline="") as f:
        text = f.read()
    want = MODEL.replace("end-model\n", "procedure %s\n   !Insert your code here.\n"
                         "   writeln(\"Not yet implemented.\")\nend-procedure\n\nend-model\n\n" % PROC)
    check(text == want, "the saved model:\n" + text)
    q.shot("both-saved")

    # File > New Resource: the file named first (no extension: ".rsc"),
    # written at once with the next form of the counter, shown with the
    # palette and the property pane
    fresh = os.path.join(work, "fresh")
    for attempt in range(3):
        q.focus(FRAME, small=False)
        q.key("alt+f")
        time.sleep(0.3)
        # "P&rint Setup..." shares the letter: the first press selects New Resource
        q.key("r", "Return")
        end = time.time() + 10
        while time.time() < end and not q.windows("Name the file to be created"):
            time.sleep(0.2)
        if q.windows("Name the file to be created"):
            break
        if q.proc.poll() is not None:
            raise Failure("qen ended")
    file_dialog_path(q, "Name the file to be created", fresh, label="new-resource-name")
    fresh += ".rsc"
    s = q.wait("the new form open", lambda s: s.get("docs") == "3" and studio_panes(s))
    st = studio.wait("the new form's windows", lambda s: "palette_BUTTON" in s and
                     s["active_form"] == fresh and s.get("form_path") == fresh and
                     s["studio_shown"] == "1" and int(s["form"].split(",")[2]) > 0)
    check(st["form_name"] == "TAD_WINDOW_2" and st["objects"] == "0" and st["modified"] == "0"
          and st["form_tab"] == "fresh.rsc", "a new form, not modified: %s" % st)
    with open(fresh, "rb") as f:
        empty = f.read().decode("cp1252")
    check('name="TAD_WINDOW_2"' in empty and "TAD_BUTTON" not in empty,
          "the new form file holds the empty form:\n" + empty)
    studio.wait("the property pane shown", lambda s: int(s["prop_caption"].split(",")[0]) > 0)
    st = studio.steady("the panes laid out", ("form", "palette_BUTTON"))
    q.shot("new-resource")

    # a button dropped on it and saved
    fx, fy = xy(st, "form")
    bx, by = xy(st, "palette_BUTTON")
    drag(bx, by, fx + 70, fy + 50)
    st = studio.wait("the new form's button", lambda s: "object_TAD_BUTTON_1" in s and s["modified"] == "1")
    made = obj(st, "TAD_BUTTON_1")
    check(made[:5] == [1, 70, 50, 100, 30], "the button dropped at (70, 50): %s" % made)
    q.shot("new-resource-button")
    # saved by the File menu's Save
    st = studio.save(["alt+f", "s"], "the new form saved", lambda s: s["form_tab"] == "fresh.rsc")
    with open(fresh, "rb") as f:
        saved = f.read().decode("cp1252")
    check('name="TAD_BUTTON_1" width="100" height="30" posx="70" posy="50" class="BUTTON" />'
          in saved and 'name="TAD_WINDOW_2"' in saved, "the saved new form:\n" + saved)

    # closed and opened again: the studio reads back the form that was made
    q.focus(FRAME, small=False)
    q.key("alt+f")
    time.sleep(0.3)
    q.key("c")
    s = q.wait("the new form closed", lambda s: s.get("docs") == "2")
    q.shot("new-resource-closed")
    check(fresh not in s.get("mru", "").split("|")[1:] and
          studio.state().get("active_form") != fresh,
          "the new form closed, not another document: %s" % studio.state().get("active_form"))
    q.menu_until_window(["ctrl+o"], "^Open$")
    file_dialog_path(q, "Open", fresh)
    q.wait("the new form again", lambda s: s.get("docs") == "3" and studio_panes(s))
    st = studio.wait("its windows", lambda s: s["active_form"] == fresh and s.get("form_path") == fresh
                     and "object_TAD_BUTTON_1" in s)
    check(st["form_name"] == "TAD_WINDOW_2" and st["objects"] == "1" and st["modified"] == "0"
          and obj(st, "TAD_BUTTON_1") == made, "read back as made: %s" % st)
    q.shot("new-resource-reopened")
    quit_cleanly(q, "qen with a form")


if __name__ == "__main__":
    main(body)
