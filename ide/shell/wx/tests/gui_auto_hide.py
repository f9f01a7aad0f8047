"""The run pane's auto-hide, reached through the settings file: the frame's
auto-hide mode (the settings record "PellarSettings", offset 216) is set
in the file a first session wrote. qen then starts with the run pane
collapsed to a strip at the frame's right edge; the pointer moved over the
editor leaves it so, the pointer on the strip shows the pane in full, and
the pointer back over the editor collapses it again; View > Run Bar closes
the collapsed pane and opens it again in full. The mode is written
back at exit, and with the mode off again the pane starts in full, as wide
as before."""
import os
import struct
import time

from gui_run import start
from key_file import key_values, write_key
from qen_driver import FRAME, Failure, check, main, move_pointer, near, quit_cleanly, scratch

RECORD = "PellarSettings"
MODE = 216


def mode_in(path):
    return struct.unpack_from("<i", key_values(path)[RECORD][1], MODE)[0]


def set_mode(path, mode):
    values = key_values(path)
    kind, data = values[RECORD]
    check(len(data) == 4496, "the settings record's size: %d" % len(data))
    values[RECORD] = (kind, data[:MODE] + struct.pack("<i", mode) + data[MODE + 4:])
    write_key(path, values, order=list)


def look(s):
    """mode, collapsed, the run pane's and the strip's rectangles (width 0: hidden)"""
    parts = s["autohide"].split("|")
    mode, collapsed = (int(v) for v in parts[0].split())
    return mode, collapsed, [int(v) for v in parts[1].split()], [int(v) for v in parts[2].split()]


def shown(r):
    return r[2] > 0 and r[3] > 0


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "small.vrl")
    with open(model, "w") as f:
        f.write('model small\n  writeln("small")\nend-model\n')
    key = os.path.join(config, "Vantor Tarnel", "32bit")

    # the mode is off by default: the pane shows in full, no strip
    q = start(exe, artifacts, config, model, "default", started)
    s = q.wait("the run pane", lambda s: shown(look(s)[2]))
    mode, collapsed, pane, strip = look(s)
    check(mode == 0 and collapsed == 0 and not shown(strip), "the mode off: %s" % s["autohide"])
    width = pane[2]
    quit_cleanly(q, "the first session")
    check(mode_in(key) == 0, "the mode written off")
    set_mode(key, 1)

    # the mode on: collapsed at start, the strip at the frame's right edge
    q = start(exe, artifacts, config, model, "autohide", started)
    s = q.wait("the collapsed pane", lambda s: look(s)[:2] == (1, 1) and shown(look(s)[3]))
    _, _, pane, strip = look(s)
    fx, fy, fw, fh = (int(v) for v in s["frame"].split()[:4])
    check(not shown(pane), "the pane hidden while collapsed: %s" % s["autohide"])
    check(strip[0] + strip[2] == fx + fw and strip[2] == 10, "a 10-pixel strip at the frame's right edge: %s" % s["autohide"])
    check(s["panes"].split()[1] == "61216:1", "the collapsed pane counts as open: %s" % s["panes"])
    sx, sy = strip[0] + strip[2] // 2, strip[1] + strip[3] // 2

    # over the editor it stays collapsed
    edit = rect_of(s, "editor")
    move_pointer(edit[0] + edit[2] // 2, edit[1] + edit[3] // 2)
    move_pointer(edit[0] + edit[2] - 20, edit[1] + edit[3] // 2)
    time.sleep(0.3)
    check(look(q.state())[:2] == (1, 1), "still collapsed over the editor: %s" % q.state()["autohide"])
    png = q.shot("collapsed")
    strip_px = q.pixels(png, strip[0], sy, strip[2], 1)
    editor_px = q.pixels(png, strip[0] - 12, sy, 1, 1)[0]
    check(sum(1 for c in strip_px if not near(c, editor_px, 30)) >= 8,
          "the strip drawn apart from the editor: %s against %s" % (strip_px, editor_px))

    # the pointer on the strip shows the pane in full, where the strip was
    s = q.move_until("the pane shown again", lambda s: look(s)[:2] == (1, 0) and shown(look(s)[2]),
                     [(sx, sy), (sx, sy + 20)])
    _, _, pane, strip = look(s)
    check(not shown(strip), "the strip gone: %s" % s["autohide"])
    check(pane[0] + pane[2] <= fx + fw and abs(pane[2] - width) <= 2,
          "the pane at the right edge as wide as before (%d): %s" % (width, s["autohide"]))
    q.shot("shown")
    # back over the editor: collapsed again
    edit = rect_of(s, "editor")
    s = q.move_until("collapsed again", lambda s: look(s)[:2] == (1, 1) and shown(look(s)[3]),
                     [(edit[0] + edit[2] // 2, edit[1] + edit[3] // 2), (edit[0] + edit[2] // 3, edit[1] + edit[3] // 3)])
    q.shot("collapsed-again")

    # View > Run Bar closes the collapsed pane, strip and all, and opens it in full
    # (the pointer on the status bar, over neither the editor nor the strip)
    move_pointer(fx + fw // 2, fy + fh - 5)
    s = run_bar(q, "the pane closed", lambda s: s["panes"].split()[1] == "61216:0"
                and not shown(look(s)[2]) and not shown(look(s)[3]))
    s = run_bar(q, "the pane open in full", lambda s: look(s)[:2] == (1, 0) and shown(look(s)[2]))
    check(not shown(look(s)[3]), "no strip beside the full pane: %s" % s["autohide"])
    quit_cleanly(q, "the auto-hide session")
    check(mode_in(key) == 1, "the mode written back at exit")

    # the mode off again: the pane starts in full, as wide as it was
    set_mode(key, 0)
    q = start(exe, artifacts, config, model, "off-again", started)
    s = q.wait("the run pane", lambda s: shown(look(s)[2]))
    mode, collapsed, pane, strip = look(s)
    check(mode == 0 and not shown(strip) and abs(pane[2] - width) <= 2,
          "the pane in full, %d wide: %s" % (width, s["autohide"]))
    q.shot("off-again")
    quit_cleanly(q, "the last session")


def run_bar(q, what, pred):
    """View > Run Bar by keys, pressed again only when the menu did not take them."""
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("alt+v")
        q.key("r")
        try:
            return q.wait(what, pred, timeout=10)
        except Failure:
            if q.proc.poll() is not None:
                raise
            q.key("Escape")
    return q.wait(what, pred, timeout=1)


def rect_of(s, key):
    return [int(v) for v in s[key].split()[:4]]


if __name__ == "__main__":
    main(body)
