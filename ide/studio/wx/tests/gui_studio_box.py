"""The studio's messages are the IDE's one message box over the studio's
window: closing a changed form asks "Save the changes of the form?" in the
box titled "Tarnel-QEN", centred on the studio and modal to it; Cancel
keeps the studio open with the form, No closes it without writing the
form file."""
import os

from studio_driver import Failure, check, drag, main, obj, start_studio, xy
from gui_box_parents import BOX, centre, geometry  # noqa: E402 (found through studio_driver's path)

STUDIO = "^Studio"


def ask_to_close(q):
    for _ in range(3):
        q.focus(STUDIO)
        q.key("ctrl+w")
        try:
            return q.wait("the save question", lambda s: s.get("box") == "Save the changes of the form?"
                          and len(q.windows(BOX)) == 1, timeout=8)
        except Failure:
            if q.proc.poll() is not None:
                raise
    raise Failure("Ctrl+W did not ask to save the changed form")


def body(exe, vorla, source, artifacts, started):
    form = os.path.join(artifacts, "asked.rsc")
    q = start_studio(exe, artifacts, form, [])
    started.append(q)
    s = q.wait("the palette", lambda s: "palette_BUTTON" in s and int(s["form"].split(",")[2]) > 0)
    fx, fy = xy(s, "form")
    bx, by = xy(s, "palette_BUTTON")
    drag(bx, by, fx + 40, fy + 60)
    s = q.wait("the button", lambda s: "object_TAD_BUTTON_1" in s)
    check(obj(s, "TAD_BUTTON_1")[:3] == [1, 40, 60], "the button dropped: %s" % s["object_TAD_BUTTON_1"])

    s = ask_to_close(q)
    check(s["boxparent"].startswith("Studio"), "the question belongs to the studio: %r" % s["boxparent"])
    q.wait("the box placed", lambda s: geometry(q.windows(BOX)[0])[:2] != (0, 0), timeout=10)
    box, studio = geometry(q.windows(BOX)[0]), geometry(q.windows(STUDIO)[0])
    (bx, by), (sx, sy) = centre(box), centre(studio)
    check(abs(bx - sx) <= 30 and abs(by - sy) <= 60, "the box %r centred on the studio %r" % (box, studio))
    q.shot("question-over-studio")
    q.press_until(BOX, "Escape", "answered Cancel", lambda s: s["event"] == "boxclosed" and s["box"] == "")
    check(q.proc.poll() is None and "object_TAD_BUTTON_1" in q.state(), "Cancel keeps the studio and its form")
    q.shot("after-cancel")

    ask_to_close(q)
    q.focus(BOX)
    q.key("alt+n")
    rc = q.exit_status()
    check(rc == 0, "the studio closed after No with status %d\n%s" % (rc, q.log_text()[-3000:]))
    check(not os.path.exists(form), "No wrote no form file")


if __name__ == "__main__":
    main(body)
