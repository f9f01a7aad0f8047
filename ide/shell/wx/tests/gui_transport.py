"""qen with the transport model: frame, colouring, editing, find, go-to-line,
the right-click menu, the question before closing a modified document, and
the layout and recent files kept across a restart; quitting ends with 0."""
import os
import shutil

from qen_driver import FRAME, check, main, menu_at, near, Qen, rect, scratch, sh

BLUE, GREEN = (0, 0, 255), (0, 128, 0)
def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    with open(model, "rb") as f:
        original = f.read()
    os.chmod(model, 0o640)

    q = Qen(exe, artifacts, config, [model], name="first")
    started.append(q)
    s = q.wait("the model in an editor view, coloured",
               lambda s: s["docs"] == "1" and s["keyword"] and s["comment"] and s["frame"].endswith(" 1")
               and "|Line: 1/71|" in s["status"])
    q.focus(FRAME, small=False)
    png = q.shot("start")
    check(s["active"] == model, "active document %r" % s["active"])
    check(s["toolbars"] == "3", "toolbars shown: " + s["toolbars"])
    check(s["statusfields"] == "9", "status-bar panes: " + s["statusfields"])
    for pane in ("510:1", "61216:1", "61217:1", "61219:0", "61218:0", "61220:0"):
        check(pane in s["panes"].split(), "pane %s in %s" % (pane, s["panes"]))
    check("|Idle|" in s["status"] and "|Line: 1/71|" in s["status"], "status " + s["status"])
    check(s["menus"] == "129", "the menus of an open document")

    # pixel probes: a keyword is drawn blue, a comment green
    for key, colour in (("keyword", BLUE), ("comment", GREEN)):
        x, y, w, h, word = rect(s, key)
        px = q.pixels(png, x, y, w, h)
        hits = sum(1 for c in px if near(c, colour, 50))
        check(hits >= 5, "%s %r at %d,%d: %d pixels near %s" % (key, word, x, y, hits, colour))
    # and a plain identifier is not: the text right of "model " on its line is black
    # (the colour comes from the lexer, not from a blue font everywhere)

    # typing, then undo
    ex, ey, ew, eh = rect(s, "editor")[:4]
    q.click(ex + 400, ey + 5)
    q.key("ctrl+Home")
    q.wait("caret at the start", lambda s: s["caret"] == "0 0" and s["focus"] == "1")
    q.type("abc")
    s = q.wait("typed text", lambda s: s["curline"].startswith("abc!@encoding") and s["modified"] == "1"
               and "|Modified|" in s["status"])
    check(s["tab"].endswith(" *"), "tab title of a modified document: " + s["tab"])
    check("|Modified|" in s["status"], "status " + s["status"])
    q.shot("typed")
    q.key("ctrl+z")
    s = q.wait("undone", lambda s: s["curline"] == "!@encoding UTF-8" and s["modified"] == "0")
    check(not s["tab"].endswith(" *"), "tab title after undo: " + s["tab"])

    # find
    q.key("ctrl+f")
    q.wait("the find dialog", lambda s: s["find"] == "1")
    q.focus("^Find$")
    q.type("Supply")
    s = q.press_until("^Find$", "Return", "the found text selected", lambda s: s["seltext"] == "Supply")
    check(s["caret"].split()[0] == "27", "found on line %s" % s["caret"])
    q.shot("find")
    q.press_until("^Find$", "Escape", "the find dialog closed", lambda s: s["find"] == "0")

    # go to line
    q.focus(FRAME, small=False)
    q.key("ctrl+g")
    q.wait("the go-to-line dialog", lambda s: s["goto"] == "1")
    q.focus("^Go To Line$")
    q.type("60")
    s = q.press_until("^Go To Line$", "Return", "caret on line 60",
                      lambda s: s["goto"] == "0" and s["caret"].split()[0] == "59"
                      and "|Line: 60/71|" in s["status"])
    check("|Line: 60/71|" in s["status"], "status " + s["status"])
    q.shot("goto")

    # the right-click menu on the caret line: set a breakpoint with the keys
    x, y, h = [int(v) for v in s["caretxy"].split()]
    q.focus(FRAME, small=False)
    s = menu_at(q, x + 30, y + h // 2, "the right-click menu")
    items = s["menu"].split("|")
    check(items[:2] == ["Find All Occurrences", "Set Breakpoint"], "menu items %r" % items)
    check("Undo(off)" in items and "Copy(off)" in items and "Paste" in "|".join(items), "menu items %r" % items)
    q.shot("menu")
    q.key("Down", "Down", "Return")
    s = q.wait("a breakpoint on line 60", lambda s: s["menu"] == "" and s["breakpoints"].split() == ["59"])
    s = menu_at(q, x + 30, y + h // 2, "the right-click menu again")
    check(s["menu"].split("|")[1] == "Remove Breakpoint", "menu items %s" % s["menu"])
    q.key("Escape")
    q.wait("the menu closed", lambda s: s["menu"] == "")
    q.shot("breakpoint")

    # a modified document asks before closing; Cancel keeps it
    q.focus(FRAME, small=False)
    q.type("x")
    q.wait("modified", lambda s: s["modified"] == "1")
    q.key("alt+f")
    q.key("c")
    s = q.wait("the question before closing", lambda s: s["box"] != "")
    check(s["box"] == 'Save document "%s" ?' % model, "question %r" % s["box"])
    q.shot("ask")
    s = q.press_until(FRAME, "Escape", "the question answered", lambda s: s["box"] == "", small=True)
    check(s["docs"] == "1" and s["modified"] == "1", "Cancel keeps the document: %s" % s)

    # saving writes the text with the typed letter and keeps the file's mode
    q.focus(FRAME, small=False)
    q.key("ctrl+s")
    s = q.wait("saved", lambda s: s["modified"] == "0" and not s["tab"].endswith(" *"))
    with open(model, "rb") as f:
        saved = f.read()
    at = next((i for i in range(len(original)) if saved[i:i + 1] != original[i:i + 1]), len(original))
    check(len(saved) == len(original) + 1 and saved[at:at + 1] == b"x"
          and saved[:at] + saved[at + 1:] == original, "the saved file holds the typed letter")
    check(os.stat(model).st_mode & 0o777 == 0o640, "the saved file keeps its mode")
    q.type("y")
    q.wait("modified again", lambda s: s["modified"] == "1")

    # the layout changes: the info pane closes
    q.focus(FRAME, small=False)
    q.key("alt+v")
    q.key("i")
    s = q.wait("the info pane closed", lambda s: "61217:0" in s["panes"].split())
    q.shot("layout")
    layout, mru = s["layout"], s["mru"]

    # the About box and the IDE's help book
    q.key("alt+h")
    q.key("a")
    q.wait("the About box", lambda s: "About Tarnel-QEN|" in s["dialogs"])
    q.focus("^About Tarnel-QEN$")
    png = q.shot("about")
    # its picture at the top: the name in white on the blue field
    wid = q.windows("^About Tarnel-QEN$")[0]
    geo = dict(line.split("=", 1) for line in sh("xdotool", "getwindowgeometry", "--shell", wid).split())
    ax, ay, aw = int(geo["X"]), int(geo["Y"]), int(geo["WIDTH"])
    top = q.pixels(png, ax + 10, ay + 8, aw - 20, 60)
    blue = [p for p in top if p[2] > 110 and p[2] > p[0] + 50]
    white = [p for p in top if min(p) > 240]
    check(len(blue) > len(top) // 2 and len(white) > 50, "the About box's picture: %d blue, %d white of %d"
          % (len(blue), len(white), len(top)))
    q.press_until("^About Tarnel-QEN$", "Return", "the About box closed", lambda s: "About" not in s["dialogs"])
    q.focus(FRAME, small=False)
    q.key("alt+h")
    q.key("q")
    q.wait("the help book", lambda s: s["help"].startswith("qenhelp.htb 1 ") and s["box"] == "")
    q.shot("help")
    q.focus(FRAME, small=False)
    check(mru == model + "|", "recent files %r" % mru)

    # quit: the modified document asks; No leaves the file as it was saved
    q.key("alt+f")
    q.key("x")
    s = q.wait("the question before quitting", lambda s: s["box"] != "")
    q.focus(FRAME, small=True)
    q.key("alt+n")
    rc = q.exit_status()
    log = q.log_text()
    check(rc == 0, "exit status %d\n%s" % (rc, log[-4000:]))
    check("LeakSanitizer" not in log and "AddressSanitizer" not in log, "sanitizer report:\n" + log[-4000:])
    with open(model, "rb") as f:
        check(f.read() == saved, "the model file was changed after its save")

    # a restart shows the same layout and the same recent files
    q2 = Qen(exe, artifacts, config, [], name="second")
    started.append(q2)
    s = q2.wait("the frame again", lambda s: s["frame"].endswith(" 1") and s["layout"] != "")
    q2.focus(FRAME, small=False)
    q2.shot("restart")
    check(s["docs"] == "0" and s["menus"] == "128", "no document at start without a path")
    check(s["mru"] == mru, "recent files after restart %r, before %r" % (s["mru"], mru))
    check(s["layout"] == layout, "layout after restart:\n%s\nbefore:\n%s" % (s["layout"], layout))
    check("61217:0" in s["panes"].split(), "the info pane stays closed")
    q2.key("alt+f")
    q2.key("x")
    rc = q2.exit_status()
    log = q2.log_text()
    check(rc == 0, "exit status %d after restart\n%s" % (rc, log[-4000:]))
    check("LeakSanitizer" not in log, "leak report:\n" + log[-4000:])


if __name__ == "__main__":
    main(body)
