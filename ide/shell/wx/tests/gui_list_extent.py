"""The model wizard's model-information lists scroll sideways to their widest
entry. Step 3's data list, given a model's entry wider than the list, shows
a horizontal scroll bar; scrolled to its right end by a click on the bar,
it shows the end of the entry's text (read from the screenshot: the entry's
ink ends at the list's right margin instead of being cut at its edge). The
window made narrower shortens the bar's thumb; made wide again after a
scroll to the end, the position comes back within the range. A longer text
dropped on the list widens the extent again; step 5's constraint list,
whose entries fit, shows no bar; step 3 shown again, its list refilled, is
back at the model's widest entry (the dropped entry is gone), scrolls
sideways by a notch of the horizontal wheel and still scrolls down to its
last entry."""
import collections
import os
import time

from gui_wizards import WIZARD, ctl, drop_on_data_list, goto_step
from qen_driver import FRAME, Failure, check, main, move_pointer, quit_cleanly, rect, scratch, sh, Qen

LONG = "DEPOT_TRUCKS_SENT_OUT_ON_EACH_WORKING_DAY_OF_THE_LONG_WINTER_SEASON_IN_THE_NORTH_AND_THE_EAST_OF_THE_REGION_ENDS_HERE"
MODEL = """model "extent"
  declarations
    k: integer
    %s: array(1..3) of integer
    x: mpvar
    c: linctr
%s
  end-declarations
  c := x >= 1
end-model
""" % (LONG, "\n".join("    z%02d: array(1..2) of real" % i for i in range(20)))
DROPPED = "dropped: " + " ".join(["the dropped text is wider than every entry of the model"] * 3)

MARGIN = 2  # the list's text margin, left of every entry and right of the widest


# a list's horizontal extent and position (pixels), its client area on the
# screen, its first shown row and its horizontal bar (range, thumb, position)
Extent = collections.namedtuple("Extent", "widest pos cx cy cw ch first bar_range bar_thumb bar_pos")


def extent(s, name):
    return Extent(*[int(v) for v in s["ctlscroll." + name].split()])


def entries(s, name):
    return ctl(s, name)[4].split("|")[1:]


def ink_columns(q, png, s, name, row):
    """The columns of the list's client area that hold ink of the row's text
    (a data array's entry is drawn in green; the toolkit's bars are grey)."""
    e = extent(s, name)
    px = q.pixels(png, e.cx, e.cy + (row - e.first) * 13 + 1, e.cw, 11)
    return sorted({i % e.cw for i, (r, g, b) in enumerate(px) if g - r > 40 and g - b > 40})


def bar_pixels(q, png, s, name):
    """The most scroll bar grey pixels in one pixel row of the list's bottom
    rows, where the toolkit draws its horizontal bar (over the entries, once
    the pointer is in the list)."""
    x, y, w, h = rect(s, "ctl." + name)[:4]
    px = q.pixels(png, x + 3, y + h - 14, w - 6, 12)
    grey = [max(p) - min(p) < 16 and 120 < sum(p) < 600 for p in px]
    return max(sum(grey[r * (w - 6):(r + 1) * (w - 6)]) for r in range(12))


def hover_bar(q, s, name, label):
    """Moves the pointer into the list and onto its bottom edge and takes a
    screenshot; the length of the bar drawn there (0: none)."""
    x, y, w, h = rect(s, "ctl." + name)[:4]
    for attempt in range(3):
        move_pointer(x + w // 2, y + h // 2)
        time.sleep(0.3)
        move_pointer(x + w // 2 + 5, y + h - 4)
        time.sleep(1.0)
        png = q.shot(label)
        run = bar_pixels(q, png, s, name)
        if run:
            return run, png
    return 0, png


def click_bar_end(q, last):
    """Clicks the data list's bar at its right end until the list is scrolled
    to the last position (clicked again when a click moves it a page only)."""
    x, y, w, h = rect(q.state(), "ctl.wiz.s3.data")[:4]
    for attempt in range(6):
        move_pointer(x + w // 2, y + h - 4)
        q.click(x + w - 24, y + h - 4)  # left of the vertical bar
        try:
            return q.wait("the list scrolled to its right end",
                          lambda s: extent(s, "wiz.s3.data").pos == last, timeout=3)
        except Failure:
            if attempt == 5:
                raise


def window_size(q):
    geo = sh("xdotool", "getwindowgeometry", q.focus(WIZARD))
    return [int(v) for v in geo.split("Geometry:")[1].strip().split("x")]


def resize(q, width, height, what, pred):
    """Resizes the wizard's window until the data list's extent holds pred."""
    for attempt in range(3):
        sh("xdotool", "windowsize", q.focus(WIZARD), str(width), str(height))
        try:
            s = q.wait(what, lambda s: pred(extent(s, "wiz.s3.data")), timeout=8)
            return extent(s, "wiz.s3.data")
        except Failure:
            if attempt == 2:
                raise


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "extent.vrl")
    with open(model, "w") as f:
        f.write(MODEL)
    q = Qen(exe, artifacts, config, [model], name="extent")
    started.append(q)
    q.wait("the model in an editor view", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1"))
    q.focus(FRAME, small=False)
    q.key("alt+z")
    q.key("3")
    s = q.wait("step 3's data list with the long entry",
               lambda s: s.get("wizard") == "1 3" and any(e.startswith(LONG) for e in entries(s, "wiz.s3.data")))
    q.focus(WIZARD)
    row = [i for i, e in enumerate(entries(s, "wiz.s3.data")) if e.startswith(LONG)][0]

    # the long entry widens the extent past the list: a bar, at its left end
    s = q.wait("a horizontal scroll bar, its range past its thumb",
               lambda s: extent(s, "wiz.s3.data").bar_range > extent(s, "wiz.s3.data").bar_thumb > 0)
    e = e3 = extent(s, "wiz.s3.data")
    widest, cw = e.widest, e.cw
    check(widest > cw and e.pos == 0 and e.bar_pos == 0,
          "the extent past the list's width, at its left end: %s" % s["ctlscroll.wiz.s3.data"])

    def cut(png, s):
        cols = ink_columns(q, png, s, "wiz.s3.data", row)
        return "" if cols and cols[-1] >= cw - 10 else "the long entry does not run to the list's edge (%s)" % cols[-3:]
    q.shot_until("cut", cut)
    run, png = hover_bar(q, s, "wiz.s3.data", "bar")
    check(run > 0.6 * cw * e.bar_thumb / e.bar_range, "the pointer in the list shows its horizontal bar, a thumb"
          " of %d of %d: %d (%s)" % (e.bar_thumb, e.bar_range, run, png))

    # a click at the bar's right end scrolls it there
    s = click_bar_end(q, widest - cw)
    check(extent(s, "wiz.s3.data").bar_pos == e.bar_range - e.bar_thumb,
          "the bar at its right end: %s" % s["ctlscroll.wiz.s3.data"])

    def end_shown(png, s):
        cols, cw = ink_columns(q, png, s, "wiz.s3.data", row), extent(s, "wiz.s3.data").cw
        if not cols:
            return "no ink of the long entry"
        if cols[-1] >= cw - MARGIN:
            return "the entry's ink reaches the list's edge (%d of %d)" % (cols[-1], cw)
        if cols[-1] < cw - MARGIN - 12:
            return "the entry's ink ends short of the list's right margin (%d of %d)" % (cols[-1], cw)
        return ""
    q.shot_until("scrolled-right", end_shown)

    # the wizard made narrower: a shorter thumb over the same range; scrolled
    # to the end there and made wide again, the position comes back within
    # the range and the entry's end stays at the right margin
    wide = window_size(q)
    narrow = resize(q, wide[0] - 400, wide[1], "a narrower list, a shorter thumb over the same range",
                    lambda n: n.cw < cw and n.bar_thumb < e.bar_thumb and n.bar_range == e.bar_range and
                    n.pos == widest - cw)
    click_bar_end(q, narrow.widest - narrow.cw)
    s = q.state()
    q.shot_until("narrow-scrolled", end_shown)
    resize(q, wide[0], wide[1], "the list wide again, its position back within the range",
           lambda n: n.cw == cw and n.pos == widest - cw and n.bar_pos == e.bar_range - e.bar_thumb)
    s = q.state()
    q.shot_until("wide-again", end_shown)

    # a dropped text wider than every entry widens the extent again
    before = int(ctl(s, "wiz.s3.data")[4].split("|")[0])
    drop_on_data_list(q, DROPPED, before)
    s = q.wait("the extent widened to the dropped text",
               lambda s: extent(s, "wiz.s3.data").widest > widest and
               extent(s, "wiz.s3.data").bar_range > e.bar_range)
    q.shot("dropped")

    # step 5's constraints fit their list: no bar
    s = goto_step(q, 5)
    s = q.wait("step 5's constraint list", lambda s: "ctlscroll.wiz.s5.ctr" in s and entries(s, "wiz.s5.ctr"))
    e = extent(s, "wiz.s5.ctr")
    check(0 < e.widest <= e.cw and e.bar_range <= e.bar_thumb, "the constraints fit, no range past the list: %s"
          % s["ctlscroll.wiz.s5.ctr"])
    run, png = hover_bar(q, s, "wiz.s5.ctr", "step05-fits")
    check(run == 0, "no horizontal bar under the pointer in the constraint list: %d (%s)" % (run, png))

    # step 3 again: its list refilled from the model, the extent with it
    s = goto_step(q, 3)
    s = q.wait("step 3's list refilled at the model's widest entry",
               lambda s: not any(e.startswith("dropped:") for e in entries(s, "wiz.s3.data")) and
               extent(s, "wiz.s3.data").widest == widest)
    check(extent(s, "wiz.s3.data").bar_range == e3.bar_range and extent(s, "wiz.s3.data").pos == 0,
          "the bar back at the widest entry, at its left end: %s" % s["ctlscroll.wiz.s3.data"])
    # a notch of the horizontal wheel scrolls it sideways, with its bar
    x, y, w, h = rect(s, "ctl.wiz.s3.data")[:4]
    move_pointer(x + w // 2, y + h // 2)
    for attempt in range(3):
        sh("xdotool", "click", "7")
        try:
            q.wait("the wheel's notch scrolled the list sideways",
                   lambda s: extent(s, "wiz.s3.data").pos > 0 and extent(s, "wiz.s3.data").bar_pos > 0, timeout=3)
            break
        except Failure:
            if attempt == 2:
                raise
    # its vertical scrolling stays the toolkit's: End scrolls to the last entry
    x, y, w, h = rect(s, "ctl.wiz.s3.data")[:4]
    q.click(x + 30, y + 6)
    q.focus(WIZARD)
    q.key("End")
    s = q.wait("the list scrolled down to its last entry", lambda s: extent(s, "wiz.s3.data").first > 0)
    time.sleep(0.5)
    q.shot("step03-end")
    q.focus(WIZARD)
    q.key("Escape")
    quit_cleanly(q, "after the lists")


if __name__ == "__main__":
    main(body)
