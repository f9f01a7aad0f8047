"""The toolbars are kept apart for the two states of the frame: as the user
left them while no document was open ("CommandBars") and as he left them
while one was ("CommandBarsFile"). View > Toolbar hides or shows them in
one state; the other state shows its own toolbars when the frame enters it,
and each state's toolbars come back after a restart, whether the session
ended with a document open or none. Damaged kept layouts are passed over (a damaged pane layout gives the
built-in one)."""
import os
import re
import time

from gui_first_minutes import open_file
from gui_run_control import retry
from key_file import key_values, write_key
from qen_driver import FRAME, Qen, check, main, quit_cleanly, scratch

SHOWN, HIDDEN = "3", "0"


def toolbars(q, want, what):
    s = q.wait(what, lambda s: s.get("toolbars") == want and s["frame"].endswith(" 1"))
    q.shot(what.replace(" ", "-"))
    return s


def toggle_toolbars(q, want):
    def act():
        q.focus(FRAME, small=False)
        q.key("alt+v")
        q.key("t")
    retry(q, "the toolbars %s" % ("shown" if want == SHOWN else "hidden"), act,
          lambda s: s.get("toolbars") == want)


def close_document(q):
    def act():
        q.focus(FRAME, small=False)
        q.key("alt+f")
        q.key("c")
    retry(q, "the document closed", act, lambda s: s["docs"] == "0")


def wait_recent(q, path):
    """Waits until the toolkit's list of recent files (written a while after
    a file opened) names the path."""
    recent = os.path.join(q.artifacts, "xdg-data", "recently-used.xbel")

    def named():
        try:
            with open(recent) as f:
                return os.path.basename(path) in f.read()
        except OSError:
            return False
    end = time.time() + 60
    while not named():
        check(time.time() < end, "the list of recent files names %s" % path)
        time.sleep(0.2)


def start(exe, artifacts, config, args, name, started):
    q = Qen(exe, artifacts, config, args, name=name)
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1") and s["docs"] == str(len(args)))
    return q


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "bars.vrl")
    with open(model, "w") as f:
        f.write("model Bars\nend-model\n")
    key = os.path.join(config, "Vantor Tarnel", "32bit")

    # 1: hidden without a document; the file state, never kept, takes them as
    # they stand and has them shown again; the last document closed brings the
    # hidden ones back, the next document the shown ones
    q = start(exe, artifacts, config, [], "first", started)
    toolbars(q, SHOWN, "first start")
    toggle_toolbars(q, HIDDEN)
    open_file(q, model)
    toolbars(q, HIDDEN, "first document")
    toggle_toolbars(q, SHOWN)
    close_document(q)
    toolbars(q, HIDDEN, "no document again")
    # the chooser before this one held the same path, and the toolkit's list
    # of recent files names it now, so the chooser starts in its recent
    # files, where a typed "/" starts a search: with the key for the name
    # field lost, the path must still be typed into the name field
    wait_recent(q, model)
    open_file(q, model, field_key=False)
    toolbars(q, SHOWN, "a document again")
    quit_cleanly(q, "a session ended with a document open")
    values = key_values(key)
    for name in ("CommandBars", "CommandBarsFile"):
        check(name in values, "the key keeps %s: %s" % (name, sorted(values)))
        text = values[name][1].decode()
        for bar in ("NavigationToolbar", "ToolsToolbar", "ExecutionToolbar"):
            check("name=%s;" % bar in text, "%s places %s: %r" % (name, bar, text))

    # 2: each state's toolbars after the restart; then the file state's hidden
    q = start(exe, artifacts, config, [], "second", started)
    toolbars(q, HIDDEN, "second start")
    open_file(q, model)
    toolbars(q, SHOWN, "second document")
    toggle_toolbars(q, HIDDEN)
    close_document(q)
    toolbars(q, HIDDEN, "second no document")
    toggle_toolbars(q, SHOWN)
    quit_cleanly(q, "a session ended without a document")

    # 3: started with the document on its command line: the file state's
    # hidden toolbars; its last document closed, the other state's shown ones;
    # those shown again without a document are kept when a document opens
    q = start(exe, artifacts, config, [model], "third", started)
    toolbars(q, HIDDEN, "third start with a document")
    close_document(q)
    toolbars(q, SHOWN, "third no document")
    toggle_toolbars(q, HIDDEN)
    open_file(q, model)
    toolbars(q, HIDDEN, "third document")
    toggle_toolbars(q, SHOWN)
    quit_cleanly(q, "the third session")

    # 4: hidden without a document (left so before the document opened),
    # shown with one; the chooser's key for its name field lost, as on a
    # loaded display: the path typed in its file list must still open
    q = start(exe, artifacts, config, [], "fourth", started)
    toolbars(q, HIDDEN, "fourth start")
    open_file(q, model, field_key=False)
    toolbars(q, SHOWN, "fourth document")
    quit_cleanly(q, "the fourth session")

    # 5: damaged layouts (a toolbar on a side that is none, text that names
    # nothing) are passed over: the toolbars stand as the rest of the layout
    # has them, in both states
    values = key_values(key)
    values["CommandBars"] = (3, b"name=ToolsToolbar;state=2106110;dir=99;layer=10;row=1;pos=0\n\x01\xff;;name=\n")
    values["CommandBarsFile"] = (3, b"name=ExecutionToolbar;state=x;dir=-4;row=;pos=\nname=NoSuchBar;dir=1\n")
    # the pane layout's run pane on a side that is none: the built-in layout
    layout = values["PaneLayoutEx"][1].decode()
    damaged = re.sub(r"(name=pane61216;[^|]*?)dir=\d+", r"\1dir=77", layout, count=1)
    check(damaged != layout, "the kept pane layout names the run pane: %r" % layout)
    values["PaneLayoutEx"] = (3, damaged.encode())
    write_key(key, values)
    q = start(exe, artifacts, config, [], "damaged", started)
    s = toolbars(q, SHOWN, "damaged start")
    fx, fy, fw, fh = [int(v) for v in s["frame"].split()[:4]]
    rx, ry, rw, rh = [int(v) for v in s["autohide"].split("|")[1].split()]
    check(rw > 0 and abs(rx + rw - (fx + fw)) <= 12,
          "the built-in layout's run pane at the frame's right edge: %s, frame %s" % (s["autohide"], s["frame"]))
    open_file(q, model)
    toolbars(q, SHOWN, "damaged document")
    quit_cleanly(q, "a session with damaged layouts")


if __name__ == "__main__":
    main(body)
