"""The application's settings key and its "EDITOR" sub-key kept together.

On a fresh settings folder an editor option (Properties..., tab size 8) is
set, the document closed and qen quit: the next start shows no box, the
editor has tab size 8, and the layout and recent files were saved beside
it in the one settings file. A settings folder of the earlier layout (the
key's place taken by a folder that holds the sub-key's file "EDITOR") is
read without a word: its tab size applies, and the exit writes the key's
file in its place, the old folder kept whole beside it."""
import os
import struct
import time

from key_file import key_bytes, key_values
from qen_driver import FRAME, Failure, Qen, check, main, quit_cleanly, scratch

MODEL = """model Keys
  declarations
    i: integer
  end-declarations
  i := 1
  writeln("i=", i)
end-model
"""


def start(exe, artifacts, config, model, name, started):
    q = Qen(exe, artifacts, config, [model], name=name)
    started.append(q)
    s = q.wait("the model in an editor", lambda s: s["frame"].endswith(" 1") and s["docs"] == "1"
               and s["active"] == model and s.get("run", "").startswith("0 1"))
    q.shot("started")
    time.sleep(1)
    s = q.state()
    check(s["box"] == "", "%s: a box at start: %r" % (name, s["box"]))
    return q, s


def tab_size(s):
    return int(s["editorfont"].split("tab:")[1].split()[0])


def line_y(s, line):
    mx, my, lh, first = [int(v) for v in s["margin"].split()]
    return mx, my + (line - first) * lh + lh // 2


def set_tab_size(q, size):
    """Right-click > Properties..., the tab size typed, OK."""
    for _ in range(3):
        q.focus(FRAME, small=False)
        mx, y = line_y(q.state(), 2)
        q.click(mx + 200, y, button=3)
        try:
            q.wait("the right-click menu", lambda s: s["menu"] != "", timeout=6)
            items = q.state()["menu"].split("|")
            check(items[-1] == "Properties...", "Properties... is the menu's last item: %r" % items)
            q.key("Up", "Return")
            s = q.wait("the Properties dialog", lambda s: s.get("properties", "") != "", timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
            q.key("Escape")
    else:
        s = q.wait("the Properties dialog", lambda s: s.get("properties", "") != "", timeout=2)
    places = dict(p.split(":", 1) for p in s["properties"].split())
    x, y = [int(v) for v in places["tab"].split(",")]
    q.click(x - 10, y)
    q.key("ctrl+a")
    q.type(str(size))
    q.key("Tab")
    q.shot("properties")
    x, y = [int(v) for v in places["ok"].split(",")]
    q.click(x, y)
    return q.wait("tab size %d" % size, lambda s: s.get("properties", "") == "" and tab_size(s) == size)


def close_and_exit(q, what):
    """File > Close (the document's options are written then), File > Exit."""
    q.focus(FRAME, small=False)
    q.key("alt+f")
    q.key("c")
    q.wait(what + ": the document closed", lambda s: s["docs"] == "0")
    quit_cleanly(q, what)


def key_file(config):
    return os.path.join(config, "Vantor Tarnel", "32bit")


def check_key_file(config, model, tab, what):
    path = key_file(config)
    check(os.path.isfile(path), "%s: the settings key is a file: %s" % (what, path))
    values = key_values(path)
    check(values.get("EDITOR\\TABSIZE") == (4, struct.pack("<I", tab)),
          "%s: the tab size kept in the key's file: %r" % (what, values.get("EDITOR\\TABSIZE")))
    for name in ("PaneLayoutEx", "PellarSettings"):
        check(name in values, "%s: %s saved beside it" % (what, name))
    recent = values.get("Recent File List\\File1", (0, b""))[1].decode()
    check(recent == model, "%s: the model is the first recent file: %r" % (what, recent))


def fresh_folder(exe, artifacts, work, started):
    config = os.path.join(artifacts, "config-fresh")
    model = os.path.join(work, "keys.vrl")
    q, s = start(exe, artifacts, config, model, "fresh-1", started)
    check(tab_size(s) == 4, "the first start's tab size: " + s["editorfont"])
    set_tab_size(q, 8)
    close_and_exit(q, "fresh-1")
    check_key_file(config, model, 8, "after the first session")
    q, s = start(exe, artifacts, config, model, "fresh-2", started)
    check(tab_size(s) == 8, "the tab size after a restart: " + s["editorfont"])
    q.shot("tab-8")
    set_tab_size(q, 6)
    close_and_exit(q, "fresh-2")
    check_key_file(config, model, 6, "after the second session")
    q, s = start(exe, artifacts, config, model, "fresh-3", started)
    check(tab_size(s) == 6, "the tab size after a second restart: " + s["editorfont"])
    quit_cleanly(q, "fresh-3")


def earlier_layout(exe, artifacts, work, started):
    config = os.path.join(artifacts, "config-earlier")
    folder = key_file(config)
    os.makedirs(folder, mode=0o700)
    with open(os.path.join(folder, "EDITOR"), "wb") as f:
        f.write(key_bytes({"TABSIZE": (4, struct.pack("<I", 5)), "WHITESPACEDISPLAY": (4, struct.pack("<I", 1))}))
    model = os.path.join(work, "keys.vrl")
    q, s = start(exe, artifacts, config, model, "earlier-1", started)
    check(tab_size(s) == 5, "the earlier layout's tab size read: " + s["editorfont"])
    q.shot("earlier-tab-5")
    close_and_exit(q, "earlier-1")
    check_key_file(config, model, 5, "after the earlier layout's session")
    aside = folder + ".old-layout"
    check(os.path.isfile(os.path.join(aside, "EDITOR")), "the earlier folder kept beside the key: %s" % aside)
    values = key_values(key_file(config))
    check(values.get("EDITOR\\WHITESPACEDISPLAY") == (4, struct.pack("<I", 1)),
          "the earlier layout's other option carried over")
    q, s = start(exe, artifacts, config, model, "earlier-2", started)
    check(tab_size(s) == 5, "the tab size after the move: " + s["editorfont"])
    quit_cleanly(q, "earlier-2")


def body(exe, source, artifacts, started):
    _, work = scratch(artifacts)
    with open(os.path.join(work, "keys.vrl"), "w") as f:
        f.write(MODEL)
    fresh_folder(exe, artifacts, work, started)
    earlier_layout(exe, artifacts, work, started)


if __name__ == "__main__":
    main(body)
