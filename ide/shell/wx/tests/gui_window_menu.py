"""The frame's layouts by its documents. Without a document the execution
toolbar has no Compile, Run, Pause and Stop; with one it has them first, and
they go again when the last document closes. Window > Tile and Window >
Cascade on three open documents: Tile shows each document in a place of
its own, side by side in their order; Cascade puts them back into one tab
set with the front document still in front; each document still edits and
saves its own file afterwards."""
import os

from gui_first_minutes import open_file
from qen_driver import FRAME, Failure, Qen, check, main, quit_cleanly, scratch


def shown_rects(s):
    out = []
    for part in s["docrects"].split("|")[:-1]:
        x, y, w, h = [int(v) for v in part.split()]
        out.append((x, y, w, h) if w > 0 else None)
    return out


def window_menu(q, letter, what, pred):
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("alt+w")
        q.key(letter)
        try:
            return q.wait(what, pred, timeout=8)
        except Failure:
            if q.proc.poll() is not None:
                raise
            q.key("Escape")
    return q.wait(what, pred, timeout=2)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    paths = []
    for k in range(3):
        p = os.path.join(work, "doc%d.vrl" % k)
        with open(p, "w") as f:
            f.write("model Doc%d\nend-model\n" % k)
        paths.append(p)
    file_tools = ["Compile", "Run", "Pause", "Stop"]
    q = Qen(exe, artifacts, config, [], name="window")
    started.append(q)
    s = q.wait("the frame", lambda s: s["docs"] == "0" and s["frame"].endswith(" 1") and s["exectools"] != "")
    q.shot("no-document")
    tools = s["exectools"].split("|")
    check(not set(file_tools) & set(tools) and "Wizards" in tools, "the toolbar without a document: %r" % tools)
    for p in paths:
        open_file(q, p)
    s = q.wait("the file layout", lambda s: s["exectools"].split("|")[:4] == file_tools)
    check(sum(r is not None for r in shown_rects(s)) == 1, "one document on the screen: " + s["docrects"])
    s = q.state()
    check(sum(r is not None for r in shown_rects(s)) == 1, "one document on the screen: " + s["docrects"])

    s = window_menu(q, "t", "the documents tiled", lambda s: all(shown_rects(s)))
    q.shot("tiled")
    rects = shown_rects(s)
    xs = [r[0] for r in rects]
    check(xs == sorted(xs) and len(set(xs)) == 3, "side by side in their order: " + s["docrects"])
    for a, b in zip(rects, rects[1:]):
        check(a[0] + a[2] <= b[0] + 2, "tiles do not overlap: " + s["docrects"])

    # the middle document edited in its tile and saved
    x, y, w, h = rects[1]
    q.click(x + w // 2, y + h // 2)
    q.wait("the middle document active", lambda s: s["active"] == paths[1])
    q.key("ctrl+End")
    q.type("! tiled")
    # the edit is awaited before the save: the state read before the keys
    # reached the editor is unmodified too
    q.wait("the middle document edited", lambda s: s["modified"] == "1" and s["active"] == paths[1])
    q.key("ctrl+s")
    q.wait("saved", lambda s: s["modified"] == "0" and s["active"] == paths[1])
    with open(paths[1]) as f:
        check(f.read().endswith("! tiled"), "the tile's document saved its own file")

    s = window_menu(q, "c", "the documents stacked again",
                    lambda s: sum(r is not None for r in shown_rects(s)) == 1)
    q.shot("cascaded")
    check(s["active"] == paths[1] and s["docs"] == "3", "the front document stays in front: %s" % s["active"])

    # the last document closed: the toolbar without a document again
    for n in (2, 1, 0):
        q.focus(FRAME, small=False)
        q.key("alt+f")
        q.key("c")
        s = q.wait("%d documents left" % n, lambda s, n=n: s["docs"] == str(n))
    s = q.wait("the toolbar without a document", lambda s: not set(file_tools) & set(s["exectools"].split("|")))
    q.shot("closed-all")
    quit_cleanly(q, "after tiling")


if __name__ == "__main__":
    main(body)
