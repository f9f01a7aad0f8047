"""Every form edit shows as it is made: a form opened from its file, whose
first action drags its button, keeps the button current (the property pane
shows it, Delete deletes it); a check box moved onto a group box made after
it is drawn over the group; a palette drag shows a copy or a no-drop
cursor by what lies under it; hidden and disabled controls show their state
colours behind their likenesses; the group buttons are disabled without a
current group."""
import os
import time

from gui_studio_in_qen import StudioState
from qen_driver import TIMEOUT, Qen, quit_cleanly
from qen_driver import move_pointer, sh
from studio_driver import Failure, check, click, click_handled, close_studio, drag, main, move, obj, shot_until, start_studio, steady, xy

HEAD = ('<?xml version="1.0" encoding="windows-1252"?>\n'
        '<tad_head CompactMode="1" Language="English (United States)" LANGID="1033">\n'
        '   <form name="TAD_WINDOW_1" title="" width="500" height="500" posx="0" posy="0">\n')
TAIL = '   </form>\n</tad_head>\n'


def element(oid, cls, name, caption, state, x, y, w, h):
    return ('      <object id="%d" caption="%s" state="%d" name="%s" width="%d" height="%d" '
            'posx="%d" posy="%d" class="%s" />\n' % (oid, caption, state, name, w, h, x, y, cls))


# state words: 1 visible, 2 enabled
SAVED = HEAD + element(1, "BUTTON", "TAD_BUTTON_1", "Button", 3, 150, 120, 100, 30) + TAIL
STATES = (HEAD +
          element(1, "CHECKBOX", "TAD_CHECKBOX_1", "Hidden", 2, 40, 40, 120, 24) +
          element(2, "TEXT", "TAD_TEXT_1", "Off", 1, 40, 100, 120, 24) +
          element(3, "RADIO", "TAD_RADIO_1", "Both", 0, 40, 160, 120, 24) +
          element(4, "CHECKBOX", "TAD_CHECKBOX_2", "Plain", 3, 40, 220, 120, 24) +
          element(5, "TEXT", "TAD_TEXT_2", "W" * 40, 3, 250, 40, 120, 24) + TAIL)


def near(p, want, tol=6):
    return all(abs(a - b) <= tol for a, b in zip(p, want))


def pixel(q, png, x, y):
    return q.pixels(png, x, y, 1, 1)[0]


def first_drag_keeps_the_object_current(exe, artifacts, started):
    """In qen (beside the studio's program): the form file given on its command line."""
    qen = os.path.join(os.path.dirname(exe), "qen")
    form = os.path.join(artifacts, "saved.rsc")
    with open(form, "w") as f:
        f.write(SAVED)
    q = Qen(qen, artifacts, os.path.join(artifacts, "qen-config"), [form], name="qen")
    started.append(q)
    studio = StudioState(q)
    s = studio.wait("the saved button", lambda s: "object_TAD_BUTTON_1" in s and
                    s.get("active_form") == form and s["studio_shown"] == "1" and
                    int(s["form"].split(",")[2]) > 0)
    s = studio.steady("the panes laid out", ("form",))
    fx, fy = xy(s, "form")
    q.shot("opened")
    # the first action after the form opened: the button dragged by (-60, -20);
    # dragged again only when a loaded display lost the drag's motion (the
    # button did not move: a drag that moves it is checked below as it is)
    for _ in range(3):
        drag(fx + 150 + 50, fy + 120 + 15, fx + 150 + 50 - 60, fy + 120 + 15 - 20)
        try:
            s = studio.wait("the button moved", lambda s: obj(s, "TAD_BUTTON_1")[1:3] == [90, 100],
                            timeout=TIMEOUT / 3)
            break
        except Failure:
            s = studio.state()
            if q.proc.poll() is not None or obj(s, "TAD_BUTTON_1")[1:3] != [150, 120]:
                raise
    # the move, the current object and the property pane are reported as the
    # window gets to each: what the first drag left is awaited whole
    try:
        s = studio.wait("the first drag's end", lambda s: obj(s, "TAD_BUTTON_1")[1:3] == [90, 100]
                        and s["current"] == "TAD_BUTTON_1" and s.get("prop_name_value") == "TAD_BUTTON_1")
    except Failure:
        s = studio.state()
        raise Failure("after the first drag the current object is '%s' and the property pane shows '%s'" %
                      (s.get("current"), s.get("prop_name_value")))
    q.shot("first-drag")
    for _ in range(3):
        q.key("Delete")
        try:
            s = studio.wait("the button deleted", lambda s: s["objects"] == "0", timeout=TIMEOUT / 3)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = studio.wait("the button deleted", lambda s: s["objects"] == "0", timeout=1)
    q.shot("deleted")
    studio.save(["ctrl+s"], "the form saved")
    quit_cleanly(q, "qen with a form")


def control_moved_onto_a_later_group_shows(exe, artifacts, started):
    form = os.path.join(artifacts, "stacking.rsc")
    open(form, "w").close()
    q = start_studio(exe, artifacts, form, [], name="stacking")
    started.append(q)
    q.wait("the palette", lambda s: "palette_CHECKBOX" in s and int(s["form"].split(",")[2]) > 0)
    s = steady(q.state, "the panes laid out", ("form", "palette_CHECKBOX", "palette_GROUP"))
    fx, fy = xy(s, "form")
    cx, cy = xy(s, "palette_CHECKBOX")
    drag(cx, cy, fx + 40, fy + 40)
    s = q.wait("the check box", lambda s: "object_TAD_CHECKBOX_1" in s)
    gx, gy = xy(s, "palette_GROUP")
    drag(gx, gy, fx + 200, fy + 40)
    s = q.wait("the group", lambda s: "object_TAD_GROUP_1" in s)
    # the group made larger by its bottom-right corner; dragged again from
    # where its corner is now when a loaded display lost the drag
    for _ in range(3):
        g = obj(s, "TAD_GROUP_1")
        drag(fx + g[1] + g[3] - 2, fy + g[2] + g[4] - 2, fx + g[1] + g[3] + 150, fy + g[2] + g[4] + 120)
        try:
            s = q.wait("the group larger", lambda s: obj(s, "TAD_GROUP_1")[3] > 200, timeout=TIMEOUT / 3)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
            s = q.state()
    s = q.wait("the group larger", lambda s: obj(s, "TAD_GROUP_1")[3] > 200, timeout=1)
    c, g = obj(s, "TAD_CHECKBOX_1"), obj(s, "TAD_GROUP_1")
    check(g[3] > c[3] + 20 and g[4] > c[4] + 30, "the group holds the check box: %s %s" % (g, c))
    # the check box by its caption into the group's middle
    tx, ty = g[1] + (g[3] - c[3]) // 2, g[2] + (g[4] - c[4]) // 2
    for _ in range(3):
        c = obj(s, "TAD_CHECKBOX_1")
        drag(fx + c[1] + 40, fy + c[2] + c[4] // 2, fx + tx + 40, fy + ty + c[4] // 2)
        try:
            s = q.wait("the check box on the group", lambda s: obj(s, "TAD_CHECKBOX_1")[1:3] == [tx, ty],
                       timeout=TIMEOUT / 3)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
            s = q.state()
    s = q.wait("the check box on the group", lambda s: obj(s, "TAD_CHECKBOX_1")[1:3] == [tx, ty], timeout=1)
    # a click on the free surface leaves no current object (no handles)
    click_handled(q, fx + 20, fy + 400, "no current object", lambda s: s["current"] == "")
    c = obj(s, "TAD_CHECKBOX_1")
    box = (fx + c[1] + 7, fy + c[2] + c[4] // 2)
    # the repaint awaited by time, as every other wait, not by a count of
    # pictures (each of which is quicker on an idle display than a loaded one)
    png = shot_until(q, "check-on-group", lambda png: near(pixel(q, png, *box), (250, 250, 250), 3))
    p = pixel(q, png, *box)
    check(near(p, (250, 250, 250), 3), "the check box's box on the group is %s, not (250, 250, 250): %s" % (p, png))
    # a palette drag shows whether a release would make the object: a copy
    # cursor over the form's free surface, a no-drop one over an object;
    # released back over the palette it makes nothing
    s = q.state()
    bx, by = xy(s, "palette_BUTTON")
    # a press or a motion a loaded display drops is made again: the drag is
    # let go over the palette, where it makes nothing, and begun anew
    for attempt in range(3):
        move(bx, by)
        sh("xdotool", "mousedown", "1")
        for k in range(1, 9):
            move_pointer(bx + (fx + 60 - bx) * k // 8, by + (fy + 400 - by) * k // 8)
        try:
            q.wait("the copy cursor over the free surface", lambda s: s["palette_cursor"] == "copy",
                   timeout=TIMEOUT / 3)
            break
        except Failure:
            if q.proc.poll() is not None or attempt == 2:
                sh("xdotool", "mouseup", "1")
                raise
            move_pointer(bx, by)
            sh("xdotool", "mouseup", "1")
            q.wait("the drag let go", lambda s: s["palette_cursor"] == "")
    try:
        # a motion a loaded display drops is made again, a pixel aside
        for k in range(6):
            move_pointer(fx + c[1] + 40 + k % 2, fy + c[2] + c[4] // 2)
            try:
                q.wait("the no-drop cursor over the check box", lambda s: s["palette_cursor"] == "nodrop",
                       timeout=10)
                break
            except Failure:
                if k == 5:
                    raise
        move_pointer(bx, by)
    finally:
        sh("xdotool", "mouseup", "1")
    s = q.wait("the drag ended", lambda s: s["palette_cursor"] == "" or s["objects"] != "2")
    check(s["objects"] == "2", "a drag released over the palette made an object: %s" % s["objects"])
    q.key("ctrl+s")
    q.wait("saved", lambda s: s["modified"] == "0")
    close_studio(q)


def state_colours_show(exe, artifacts, started):
    form = os.path.join(artifacts, "states.rsc")
    with open(form, "w") as f:
        f.write(STATES)
    q = start_studio(exe, artifacts, form, [], name="states")
    started.append(q)
    q.wait("the objects", lambda s: s.get("objects") == "5" and int(s["form"].split(",")[2]) > 0)
    s = steady(q.state, "the panes laid out", ("form", "promote_button"))
    fx, fy = xy(s, "form")
    click_handled(q, fx + 20, fy + 400, "no current object", lambda s: s["current"] == "")
    wants = [("TAD_CHECKBOX_1", (170, 170, 255)), ("TAD_TEXT_1", (255, 170, 170)),
             ("TAD_RADIO_1", (255, 170, 255))]

    def state_colour(png, name):
        o = obj(s, name)
        # right of the caption, clear of the dotted outline and the hidden mark
        return pixel(q, png, fx + o[1] + 90, fy + o[2] + o[4] - 4)

    # the state names the objects before the form has painted them all
    png = shot_until(q, "states", lambda png: all(near(state_colour(png, n), w) for n, w in wants))
    for name, want in wants:
        p = state_colour(png, name)
        check(near(p, want), "%s shows %s behind its likeness, not its state colour %s: %s" % (name, p, want, png))
    o = obj(s, "TAD_CHECKBOX_2")
    p = pixel(q, png, fx + o[1] + 90, fy + o[2] + o[4] - 4)
    check(not any(near(p, w) for _, w in wants), "a plain check box shows a state colour %s: %s" % (p, png))
    # a text too long for its likeness ends in an ellipsis (three dots on the
    # base line), not in a letter cut at the edge: the upper half of its last
    # 14 pixels holds no text
    o = obj(s, "TAD_TEXT_2")
    tail = q.pixels(png, fx + o[1] + o[3] - 16, fy + o[2] + 3, 13, 6)
    check(not any(max(p) < 120 for p in tail), "the long text is cut, not ended by an ellipsis: %s" % png)
    # the group buttons act on a current group: disabled without one
    s = q.state()
    check(s["group_buttons"] == "0,0", "Save Changes, Delete without a group: %s" % s["group_buttons"])
    # a rubber band around the plain check box, then Promote; each made again
    # when a loaded display lost it
    for _ in range(3):
        drag(fx + 30, fy + 212, fx + 175, fy + 256)
        try:
            q.wait("the plain check box selected", lambda s: s["selection"] == "1", timeout=TIMEOUT / 3)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    q.wait("the plain check box selected", lambda s: s["selection"] == "1", timeout=1)
    for _ in range(3):
        click(*xy(q.state(), "promote_button"))
        try:
            s = q.wait("a group promoted", lambda s: s["groups"] == "1", timeout=TIMEOUT / 3)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = q.wait("a group promoted", lambda s: s["groups"] == "1", timeout=1)
    check(s["group_buttons"] == "1,1", "Save Changes, Delete with a group: %s" % s["group_buttons"])
    time.sleep(1.0)  # the buttons repainted
    q.shot("group")
    q.key("ctrl+s")
    q.wait("saved", lambda s: s["modified"] == "0")
    close_studio(q)


def body(exe, vorla, source, artifacts, started):
    """Each case on a studio of its own; every case runs, the failures are
    reported together."""
    failures = []
    for case in (first_drag_keeps_the_object_current, control_moved_onto_a_later_group_shows,
                 state_colours_show):
        try:
            case(exe, artifacts, started)
        except Failure as e:
            failures.append("%s: %s" % (case.__name__, e))
            for q in started:
                if q.proc.poll() is None:
                    q.shot("failure")
                q.kill()
    if failures:
        raise Failure("\n".join(failures))


main(body)
