"""The studio's palette in a low frame: its last items (Multilist, List,
Droplist, Text) lie below the palette's shown part, which then scrolls:
the mouse wheel over it brings Text into sight, and Text dragged from
there onto the form makes a text object."""
import os
import time

from studio_driver import check, drop_from_palette, main, move, sh, start_studio, xy

FORM = ('<?xml version="1.0" encoding="windows-1252"?>\n'
        '<tad_head CompactMode="1" Language="English (United States)" LANGID="1033">\n'
        '   <form name="TAD_WINDOW_1" title="" width="300" height="200" posx="0" posy="0">\n'
        '   </form>\n</tad_head>\n')


BOTTOM = [10000]   # the studio window's bottom on the screen, once lowered


def pane(s):
    """The palette's shown part: its pane within the studio window."""
    px, py, pw, ph = [int(v) for v in s.get("palette_pane", "0,0,10000,10000").split(",")]
    return px, py, pw, min(ph, BOTTOM[0] - py)


def in_sight(s, key):
    """The palette item's middle inside the palette's shown part."""
    px, py, pw, ph = pane(s)
    x, y = xy(s, key)
    return px <= x < px + pw and py <= y and y + 12 <= py + ph


def body(exe, vorla, source, artifacts, started):
    form = os.path.join(artifacts, "low.rsc")
    with open(form, "w") as f:
        f.write(FORM)
    q = start_studio(exe, artifacts, form, [])
    started.append(q)
    q.wait("the palette", lambda s: "palette_TEXT" in s)
    studio = q.windows("^Studio")[0]
    sh("xdotool", "windowsize", "--sync", studio, "1000", "460")
    geo = sh("xdotool", "getwindowgeometry", studio)
    top = int(geo.split("Position:")[1].split(",")[1].split("(")[0])
    BOTTOM[0] = top + 460 - 20   # above the status bar
    s = q.wait("the low frame", lambda s: not in_sight(s, "palette_TEXT"))
    q.shot("low")
    check(in_sight(s, "palette_BUTTON"), "the first item in sight: %s, pane %s" % (s["palette_BUTTON"], pane(s)))
    px, py, pw, ph = pane(s)
    move(px + pw // 2, py + ph // 2)
    for _ in range(30):
        if in_sight(q.state(), "palette_TEXT"):
            break
        sh("xdotool", "click", "5")
        time.sleep(0.2)
    s = q.wait("Text scrolled into sight", lambda s: in_sight(s, "palette_TEXT"))
    q.shot("scrolled")
    s = drop_from_palette(q, s, "TEXT", "TAD_TEXT_1", 20, 20)
    check("object_TAD_TEXT_1" in s, "Text dropped from the scrolled palette")
    q.shot("dropped")


if __name__ == "__main__":
    main(body)
