"""A form higher than the studio's form pane: its window is the pane's
height - 34 high, with a scroll bar over the surface's whole height; a
button near the form's bottom is out of sight until the bar is dragged
down, then drawn where the scrolled surface puts it, and a click there
makes it the current object. Made lower, the studio lays the form window
out for its lower pane, and the property pane's content, then higher than
its pane, scrolls to the viewport at its bottom; a size change brings it
back to its top."""
import os
import time

from studio_driver import Failure, check, click_handled, drag, main, move, obj, sh, start_studio, xy

HEAD = ('<?xml version="1.0" encoding="windows-1252"?>\n'
        '<tad_head CompactMode="1" Language="English (United States)" LANGID="1033">\n'
        '   <form name="TAD_WINDOW_1" title="Tall" width="500" height="1400" posx="0" posy="0">\n')
BUTTON = ('      <object id="1" caption="Low" state="3" name="TAD_BUTTON_1" width="100" height="30" '
          'posx="60" posy="1300" class="BUTTON" />\n')
TAIL = '   </form>\n</tad_head>\n'


def ints(s, key):
    return [int(v) for v in s[key].split(",")]


def body(exe, vorla, source, artifacts, started):
    form = os.path.join(artifacts, "tall.rsc")
    with open(form, "w") as f:
        f.write(HEAD + BUTTON + TAIL)
    q = start_studio(exe, artifacts, form, [])
    started.append(q)
    s = q.wait("the tall form", lambda s: "object_TAD_BUTTON_1" in s and int(s["form_pane"].split(",")[3]) > 100
               and ints(s, "form_frame")[3] < 1400)
    time.sleep(0.5)
    s = q.state()
    pane_h = ints(s, "form_pane")[3]
    check(pane_h < 1400, "the pane is lower than the form: %s" % s["form_pane"])
    check(ints(s, "form_frame")[3] == pane_h - 34, "the form window %s is the pane's height %d - 34"
          % (s["form_frame"], pane_h))
    check(ints(s, "form_size") == [500, 1400], "the form keeps its size: %s" % s["form_size"])
    bar = ints(s, "form_scroll")
    check(bar[0] == 1 and bar[1] == 0, "the scroll bar shown at the top: %s" % s["form_scroll"])
    sx, sy, sw, shown_h = ints(s, "form_shown")
    q.shot("top")
    # the bar dragged to its end: the surface's bottom in sight
    bx, by, bw, bh = bar[2:]
    drag(bx + bw // 2, by + 30, bx + bw // 2, by + bh + 200)
    surface_h = 1400 - 34
    s = q.wait("the surface scrolled to its bottom", lambda s: ints(s, "form_scroll")[1] == surface_h - shown_h)
    offset = ints(s, "form_scroll")[1]
    check(offset == surface_h - shown_h, "scrolled to the end: offset %d, surface %d, shown %d" % (offset, surface_h, shown_h))
    time.sleep(0.5)
    png = q.shot("bottom")
    # the button's place on the screen now
    x, y = sx + 60, sy + 1300 - offset
    check(sy <= y and y + 30 <= sy + shown_h, "the button %d..%d inside the shown surface %d..%d" % (y, y + 30, sy, sy + shown_h))
    face = q.pixels(png, x + 20, y + 15, 1, 1)[0]
    check(all(abs(a - b) <= 40 for a, b in zip(face, (220, 220, 220))), "the button drawn there: %r" % (face,))
    s = click_handled(q, x + 50, y + 15, "the button current", lambda s: s.get("current") == "TAD_BUTTON_1")
    check(obj(s, "TAD_BUTTON_1")[1:3] == [60, 1300], "a click does not move it: %s" % s["object_TAD_BUTTON_1"])
    q.shot("clicked")

    # a lower studio: the form window follows the pane, and the property
    # pane's content scrolls to the viewport at its bottom
    frame = q.windows("^Studio")[0]
    sh("xdotool", "windowsize", frame, "1280", "460")
    s = q.wait("the lower pane", lambda s: ints(s, "form_pane")[3] < 450 and
               ints(s, "form_frame")[3] == ints(s, "form_pane")[3] - 34, timeout=20)
    side = ints(s, "side")
    check(side[5] > side[3], "the property pane's content %d is higher than the pane %d" % (side[5], side[3]))
    vp = ints(s, "viewport_rect")
    check(vp[1] >= side[1] + side[3], "the viewport out of sight below the pane: %r %r" % (vp, side))
    q.shot("low")
    for _ in range(10):
        # the wheel over the pane's scroll bar at its right edge (the grid keeps its own wheel)
        move(side[0] + side[2] - 4, side[1] + side[3] // 2)
        sh("xdotool", "click", "--repeat", "10", "--delay", "40", "5")
        try:
            s = q.wait("the pane scrolled to the viewport", lambda s: ints(s, "side")[4] > 0 and
                       ints(s, "viewport_rect")[1] + ints(s, "viewport_rect")[3] <= ints(s, "side")[1] + ints(s, "side")[3],
                       timeout=3)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = q.wait("the pane scrolled to the viewport", lambda s: ints(s, "side")[4] > 0 and
               ints(s, "viewport_rect")[1] + ints(s, "viewport_rect")[3] <= ints(s, "side")[1] + ints(s, "side")[3],
               timeout=1)
    q.shot("low-scrolled")
    sh("xdotool", "windowsize", frame, "1280", "820")
    s = q.wait("the pane back at its top after the size change", lambda s: ints(s, "side")[4] == 0
               and ints(s, "form_pane")[3] > 600, timeout=20)
    q.focus("^Studio")
    q.key("ctrl+w")
    check(q.exit_status() == 0, "the studio closed")


if __name__ == "__main__":
    main(body)
