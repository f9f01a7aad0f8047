"""The help books and the pop-ups on the screen: Help > Tarnel-QEN Help
shows the IDE's book at its first page; F1 on a selected keyword shows the
documentation book at the page its own index gives that word, also with
the Model Explorer clicked last; the HTML
pop-up stays while the mouse is over it and closes once the mouse has left
it; the text pop-up closes on a click. Quitting with the help window open
ends with 0 and no leak."""
import os
import time

from gui_help_pages import book_index, shows
from qen_driver import FRAME, TIMEOUT, check, double_click_until, Failure, main, near, Qen, quit_cleanly, rect

def body(exe, source, artifacts, started):
    config = os.path.join(artifacts, "config")
    model = os.path.join(source, "examples", "transport.vrl")
    q = Qen(exe, artifacts, config, [model], name="help")
    started.append(q)
    s = q.wait("the model in an editor view",
               lambda s: s["docs"] == "1" and s["keyword"] and s["frame"].endswith(" 1"))
    command = q.command

    # the HTML pop-up: open with the mouse over it, it stays; the mouse leaves, it goes
    q.sh_mouse(750, 420)
    command("html 600 300 320 260")
    s = q.wait("the HTML pop-up", lambda s: s["popup"].endswith(" 1"))
    x, y, w, h = [int(v) for v in s["popup"].split()[:4]]
    check(x <= 750 < x + w and y <= 420 < y + h, "pop-up at %s, not under the mouse" % s["popup"])
    # the page's pale yellow fills the pop-up
    def unfilled(png, s):
        inside = q.pixels(png, x + w // 2, y + h - 40, 5, 1)
        return "" if inside and all(near(c, (255, 255, 224), 12) for c in inside) else "pop-up page not drawn: %s" % inside
    q.shot_until("html-popup", unfilled)
    time.sleep(1.5)  # almost four ticks of its timer
    check(q.state()["popup"].endswith(" 1"), "the pop-up closed with the mouse over it")
    s = q.move_until("the HTML pop-up closed", lambda s: s["popup"] == "", [(100, 950), (102, 950)])
    check(s["popuplast"] == "%d %d %d %d" % (x, y, w, h),
          "remembered rectangle %r, the pop-up was %d %d %d %d" % (s["popuplast"], x, y, w, h))

    # the text pop-up of context help: shown at the point, closed by a click
    command("text 500 500")
    s = q.wait("the text pop-up", lambda s: s["textpopup"] != "")
    tx, ty = [int(v) for v in s["textpopup"].split()[:2]]
    check(abs(tx - 500) < 40 and abs(ty - 500) < 40, "text pop-up at %s" % s["textpopup"])
    check(s["textpopup"].endswith("Text written out in Vorla or by the Optimizer appears here."),
          "text pop-up " + s["textpopup"])
    # drawn in the tooltip's colours over the editor's white
    def undrawn(png, s):
        corner = q.pixels(png, tx + 2, ty + 2, 1, 1)
        return "" if corner and not near(corner[0], (255, 255, 255), 20) else "text pop-up not drawn: %s" % corner
    q.shot_until("text-popup", undrawn)
    q.click(tx + 10, ty + 10)
    q.wait("the text pop-up closed", lambda s: s["textpopup"] == "", timeout=10)

    # F1 on a selected keyword: the documentation book at that word
    q.focus(FRAME, small=False)
    s = q.state()
    kx, ky, kw, kh, word = rect(s, "keyword")
    double_click_until(q, kx + kw // 2, ky + kh // 2, "the keyword %r selected" % word, lambda s: s["seltext"] == word)
    page = book_index(exe).get(word)
    check(page, "the book's index has no entry %r" % word)
    s = q.press_until(FRAME, "F1", "the documentation at %r (%s)" % (word, page),
                      shows(page), small=False)
    time.sleep(0.5)
    q.shot("documentation-f1")

    # Help > Tarnel-QEN Help: the IDE's book at its first page
    def shown(s):
        return s["help"].startswith("qenhelp.htb 1 ") and s["help"].endswith("index.html")

    for attempt in range(4):
        # a key pressed while the frame is still taking the focus can be lost
        q.focus(FRAME, small=False)
        q.key("alt+h")
        q.key("q")
        try:
            s = q.wait("the IDE's help book", shown, timeout=TIMEOUT / 4)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
            q.key("Escape")
    else:
        s = q.wait("the IDE's help book", shown, timeout=1)
    time.sleep(0.5)
    q.shot("qen-help")
    check("Help: Tarnel-QEN Help" in s["dialogs"] or "Tarnel-QEN Help" in s["dialogs"],
          "help window title in %r" % s["dialogs"])

    # F1 with the Model Explorer clicked: the documentation at the word still
    # selected in the model editor (the frame's help marks the editor as used)
    fx, fy, fw, fh = [int(v) for v in s["frame"].split()[:4]]
    ex, ey, ew, eh = [int(v) for v in s["editor"].split()[:4]]
    q.focus(FRAME, small=False)
    q.click(fx + (ex - fx) // 2, ey + eh // 2)
    q.wait("the selection kept", lambda s: s["seltext"] == word)
    s = q.press_until(FRAME, "F1", "the documentation at %r from the Model Explorer" % word,
                      shows(page), small=False)
    time.sleep(0.5)
    q.shot("documentation-f1-explorer")

    # quit with the help window open
    quit_cleanly(q, "help")
    started.remove(q)


if __name__ == "__main__":
    main(body)
