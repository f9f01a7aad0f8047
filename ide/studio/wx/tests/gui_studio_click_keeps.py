"""A plain click (press and release without a motion) on an object keeps
its place and size wherever it lands: on its middle, or on an edge or a
corner where a drag would resize it (its handles); the form read from its
file stays unmodified."""
import os
import time

from studio_driver import check, click, close_studio, main, obj, start_studio, xy

FORM = ('<?xml version="1.0" encoding="windows-1252"?>\n'
        '<tad_head CompactMode="1" Language="English (United States)" LANGID="1033">\n'
        '   <form name="TAD_WINDOW_1" title="Clicks" width="500" height="400" posx="0" posy="0">\n'
        '      <object id="1" caption="Button" state="3" name="TAD_BUTTON_1" width="100" height="30" '
        'posx="50" posy="50" class="BUTTON" />\n'
        '      <object id="2" caption="Text" state="3" name="TAD_TEXT_1" width="100" height="30" '
        'posx="50" posy="120" class="TEXT" />\n'
        '   </form>\n</tad_head>\n')

# object, click point in the object, what lies there
CASES = [("TAD_BUTTON_1", 50, 15, "middle"), ("TAD_BUTTON_1", 2, 2, "top-left corner"),
         ("TAD_BUTTON_1", 97, 27, "bottom-right corner"), ("TAD_BUTTON_1", 1, 15, "left edge"),
         ("TAD_BUTTON_1", 50, 28, "bottom edge"), ("TAD_TEXT_1", 98, 1, "top-right corner"),
         ("TAD_TEXT_1", 50, 1, "top edge")]


def body(exe, vorla, source, artifacts, started):
    form = os.path.join(artifacts, "clicks.rsc")
    with open(form, "w") as f:
        f.write(FORM)
    q = start_studio(exe, artifacts, form, [])
    started.append(q)
    s = q.wait("the form", lambda s: s.get("objects") == "2")
    fx, fy = xy(s, "form")
    for name, dx, dy, where in CASES:
        before = obj(q.state(), name)[:5]
        seq = int(q.state()["seq"])
        click(fx + before[1] + dx, fy + before[2] + dy)
        s = q.wait("the click on %s's %s" % (name, where),
                   lambda s: s["current"] == name and int(s["seq"]) > seq)
        time.sleep(0.3)  # the release's own state
        s = q.state()
        check(obj(s, name)[:5] == before and s["modified"] == "0",
              "a click on %s's %s: %s, was %s, modified %s" % (name, where, obj(s, name)[:5], before,
                                                                s["modified"]))
    q.shot("clicked")
    close_studio(q)


if __name__ == "__main__":
    main(body)
