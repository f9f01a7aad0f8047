"""A word of the model dragged from the editor with the mouse and dropped
on the second row of the "Debug Watch" list becomes the watch of the first row without a
name, above a name typed into the third row; after quitting and starting
again both watches are back in their order, and File > Exit is reached by
its keys while the watch list has the focus. Screenshots of the drop and of
the second session are kept."""
import os
import time

from gui_projects import drag_word
from gui_run_control import retry
from qen_driver import FRAME, check, main, Qen, quit_cleanly, scratch

MODEL = """model "watched"
  declarations
    COST: integer
  end-declarations
  COST := 7
  writeln(COST)
end-model
"""


def names(s):
    return [p.split("=")[0] for p in s.get("watch", "").split("|") if p]


def show_watches(q):
    tx, ty = [int(v) for v in q.state()["watchtab"].split()]
    retry(q, "the watch table shown", lambda: q.click(tx, ty), lambda s: s["infotab"] == "2")
    return q.wait("the watch list on screen", lambda s: 0 < int(s["watchxy"].split()[1]) < 1000)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "watched.vrl")
    with open(model, "w") as f:
        f.write(MODEL)

    q = Qen(exe, artifacts, config, [model], name="drop")
    started.append(q)
    q.wait("the model in an editor", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1"))
    q.focus(FRAME, small=False)
    s = show_watches(q)

    # a name typed into the third row
    def type_third():
        wx_, wy, ww, wh = [int(v) for v in q.state()["watchxy"].split()]
        q.click(wx_ + 40, wy + 2 * wh + wh // 2)
        q.type("third")
        q.key("Return")
    retry(q, "the typed watch", type_third, lambda s: names(s) == ["third"])

    # the first keyword on screen dragged onto the second row of the list
    s = q.wait("a keyword on screen", lambda s: s.get("keyword", "") != "")
    kx, ky, kw, kh, word = s["keyword"].split(" ", 4)
    wx_, wy, ww, wh = [int(v) for v in s["watchxy"].split()]
    drag_word(q, int(kx), int(ky), int(kw), int(kh), word, wx_ + 60, wy + wh + wh // 2,
              "the dropped word in the first free row", lambda s: names(s) == [word, "third"])
    time.sleep(0.5)
    q.shot("dropped")
    quit_cleanly(q, "the session with the drop")

    # started again: the same watches in the same order
    q = Qen(exe, artifacts, config, name="again")
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    q.focus(FRAME, small=False)
    show_watches(q)
    s = q.wait("the watches kept", lambda s: names(s) == [word, "third"])
    time.sleep(0.5)
    q.shot("kept")
    check(names(s) == [word, "third"], "the watches after the restart: %r" % names(s))
    # the watch list has the keys: Alt+F still opens the File menu
    quit_cleanly(q, "the second session")


if __name__ == "__main__":
    main(body)
