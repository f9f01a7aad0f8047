"""The "View/Edit/Explore" window's own tools, on a transport run.

A double click on the constraint array "Supply" in the Model Explorer
opens its table; a click on the tab "Text view" shows its text. The editor's context menu offers "&Find...": it opens a find window
whose search selects the next occurrence in the text. A drag on the size
grip in the window's bottom right corner makes the window larger; closed
and opened again, the window comes back with that rectangle."""
import time

from gui_run import run_key, start
from qen_driver import Failure, check, entity_rect, main, quit_cleanly, scratch, sh

import os
import shutil


def open_text_view(q, item, want):
    s = q.wait("the tree's " + item, lambda s: entity_rect(s, item) is not None)
    x, y, w, h = entity_rect(s, item)
    for _ in range(3):
        q.sh_mouse(x + w // 2, y + h // 2)
        sh("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        try:
            return q.wait("the text view of " + item, lambda s: s["textview"] == want, timeout=10)
        except Failure:
            if q.proc.poll() is not None:
                raise
    return q.wait("the text view of " + item, lambda s: s["textview"] == want, timeout=1)


def text_page(q, s, name="Supply"):
    """A click on the tab "Text view" (the state names a point on it)."""
    check("texttab" in s, "the text view names its tab: %r" % sorted(s))
    want = "1 0 " + name
    for _ in range(3):
        x, y = [int(v) for v in q.state()["texttab"].split()]
        q.click(x, y)
        try:
            return q.wait("the page Text view", lambda s: s["textview"] == want, timeout=8)
        except Failure:
            if q.proc.poll() is not None:
                raise
    return q.wait("the page Text view", lambda s: s["textview"] == want, timeout=1)


def open_find(q, rect):
    """Right click in the editor, "&Find..." by its letter; the state once
    the find window shows, focused."""
    x, y, w, h = rect
    for _ in range(3):
        q.click(x + w // 3, y + h // 2, button=3)
        time.sleep(0.5)
        q.shot("editor-menu")
        q.key("f")
        try:
            q.wait("the text view's find window", lambda s: s["textfind"].startswith("1 "), timeout=10)
            break
        except Failure:
            q.key("Escape")
            if q.proc.poll() is not None:
                raise
    s = q.wait("the text view's find window", lambda s: s["textfind"].startswith("1 "), timeout=1)
    q.focus("^Find$")
    return s


def close_find(q):
    q.key("Escape")
    q.wait("the find window closed", lambda s: s["textfind"].startswith("0 "))


def find_text(q, rect, what):
    """The text found and selected through the find window."""
    open_find(q, rect)
    q.key("ctrl+a")
    q.type(what)
    q.key("Return")
    q.wait("%r found" % what, lambda s: s["textfind"].startswith("1 ") and s["textfind"].split(" ", 2)[2] == what)
    q.shot("found")
    close_find(q)


def find_in_text(q, rect):
    """The find window searches for "Supply": once round, then on."""
    open_find(q, rect)
    q.type("Supply")
    q.key("Return")
    # the caret stood at the text's end (the click below the lines): the
    # search goes round to the first "Supply", then on to the next line's
    s = q.wait("the text found", lambda s: s["textfind"] == "1 0 Supply")
    q.shot("found")
    q.key("Return")
    s = q.wait("the next one found", lambda s: s["textfind"].startswith("1 ") and s["textfind"].endswith(" Supply")
               and s["textfind"] != "1 0 Supply")
    q.shot("found-next")
    close_find(q)


def grip_drag(q, s):
    check("textgrip" in s, "the text view reports a size grip: %r" % sorted(s))
    gx, gy = [int(v) for v in s["textgrip"].split()]
    before = [int(v) for v in s["textrect"].split()]
    q.sh_mouse(gx, gy)
    sh("xdotool", "mousedown", "1")
    for k in range(1, 9):
        q.sh_mouse(gx + 15 * k, gy + 10 * k)
        time.sleep(0.1)
    sh("xdotool", "mouseup", "1")
    s = q.wait("the window sized by its grip",
               lambda s: [int(v) for v in s["textrect"].split()][2] >= before[2] + 100
               and [int(v) for v in s["textrect"].split()][3] >= before[3] + 60)
    # the drag's last motions may still be on their way: the size is the one
    # two reads in a row agree on
    last = s["textrect"]
    for _ in range(50):
        time.sleep(0.2)
        now = q.state()["textrect"]
        if now == last:
            break
        last = now
    q.shot("gripped")
    return [int(v) for v in last.split()]


def table_rows(s):
    return [r.split(",") for r in s["tablerows"].split(";") if r]


def hide_zero(s):
    """Enabled, ticked and a point on the box."""
    enabled, ticked, x, y = [int(v) for v in s["hidezero"].split()]
    return enabled, ticked, x, y


def tick_hide_zero(q, want):
    for _ in range(3):
        x, y = hide_zero(q.state())[2:]
        q.click(x, y)
        try:
            return q.wait("the box ticked %d" % want, lambda s: hide_zero(s)[1] == want, timeout=8)
        except Failure:
            if q.proc.poll() is not None:
                raise
    return q.wait("the box ticked %d" % want, lambda s: hide_zero(s)[1] == want, timeout=1)


def ship_table(q, label):
    """The table of "ship", the box offered and unticked; its rows."""
    s = open_text_view(q, "....ship", "1 1 ship")
    s = q.wait("the table's rows", lambda s: table_rows(s) != [])
    check(hide_zero(s)[:2] == (1, 0), "%s: the box offered and unticked: %r" % (label, s["hidezero"]))
    q.shot(label)
    return table_rows(s)


def hides_zero_variables(q):
    rows = ship_table(q, "ship-table")
    zero = [r for r in rows if float(r[-1]) == 0]
    kept = [r for r in rows if float(r[-1]) != 0]
    check(zero and kept and len(rows) == 12, "the twelve routes, some shipping nothing: %r" % rows)
    s = tick_hide_zero(q, 1)
    s = q.wait("the zero routes hidden", lambda s: len(table_rows(s)) < len(rows))
    time.sleep(0.5)
    q.shot("ship-hidden")
    check(sorted(table_rows(s)) == sorted(kept), "only the routes that ship something: %r" % table_rows(s))
    s = tick_hide_zero(q, 0)
    s = q.wait("every route again", lambda s: len(table_rows(s)) == len(rows))
    check(sorted(table_rows(s)) == sorted(rows), "every route again: %r" % table_rows(s))
    # ticked, and another entity shown: it starts unticked
    tick_hide_zero(q, 1)
    s = open_text_view(q, "....Supply", "1 1 Supply")
    check(hide_zero(s)[:2] == (1, 0), "Supply: the box offered and unticked: %r" % s["hidezero"])
    q.press_until("^Supply$", "Escape", "the text view closed", lambda s: s["textview"].startswith("0 "))
    return rows


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    q = start(exe, artifacts, config, model, "text_view", started)
    run_key(q, "the transport run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
            and "Least total cost: " in s["outhead"], timeout=120)
    s = open_text_view(q, "....Supply", "1 1 Supply")
    s = text_page(q, s)
    q.shot("supply-text")
    rect = grip_drag(q, s)
    find_in_text(q, rect)
    q.press_until("^Supply$", "Escape", "the text view closed", lambda s: s["textview"].startswith("0 "))
    s = open_text_view(q, "....Supply", "1 1 Supply")
    again = [int(v) for v in s["textrect"].split()]
    check(again[2:] == rect[2:] and abs(again[0] - rect[0]) <= 2 and abs(again[1] - rect[1]) <= 2,
          "the window opened again with its last rectangle %r: %r" % (rect, again))
    q.shot("again")
    q.press_until("^Supply$", "Escape", "the text view closed", lambda s: s["textview"].startswith("0 "))
    rows = hides_zero_variables(q)
    # ticked when qen quits; the next start shows every route, unticked
    s = open_text_view(q, "....ship", "1 1 ship")
    tick_hide_zero(q, 1)
    q.press_until("^ship$", "Escape", "the text view closed", lambda s: s["textview"].startswith("0 "))
    quit_cleanly(q, "the text view")
    q = start(exe, artifacts, config, model, "restarted", started)
    run_key(q, "the second run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
            and "Least total cost: " in s["outhead"], timeout=120)
    check(sorted(ship_table(q, "ship-restarted")) == sorted(rows), "every route after the restart")
    q.press_until("^ship$", "Escape", "the text view closed", lambda s: s["textview"].startswith("0 "))
    quit_cleanly(q, "the text view after a restart")


if __name__ == "__main__":
    main(body)
