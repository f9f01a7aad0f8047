"""The "View/Edit/Explore" table widens its columns to what they show.

An array of 300 texts whose last entry is long: the table opens with the
short entries on view; sorted by the value column downwards (two clicks
on its header) the long entry comes to the top, and the column widens so
that it shows whole (as wide as its text and then some), wherever in the
table that entry lies."""
import os

from gui_run import run_key, start
from gui_text_view import open_text_view
from qen_driver import Failure, check, main, open_entity, quit_cleanly, scratch

LONG = "zebra crossing at the far end of the table"
MODEL = """model Wide
declarations
  R = 1..300
  A: array(R) of string
end-declarations
forall(i in 1..299) A(i) := "a"
A(300) := "%s"
writeln("filled ", getsize(A))
end-model
""" % LONG


def sorted_by(s, column):
    """The direction of the table's sort on that column: "up", "down", or
    None while another column or none sorts it."""
    col, down = [int(v) for v in s["tablesort"].split()]
    return None if col != column else ("down" if down else "up")


def sort_down_until(q, column, want, tries=4):
    """Clicks on the column's header (the first sorts upwards, the next
    the other way) until the state shows the downward sort and want: a
    click lost while the table is still taking its place is made again."""
    for _ in range(tries):
        before = q.state()
        x, y = [int(v) for v in before["tablecols"].split("|")[column].split()]
        q.click(x, y)
        try:
            s = q.wait("a sort on column %d" % column, lambda s: s["tablesort"] != before["tablesort"], timeout=6)
            if sorted_by(s, column) == "down":
                return q.wait("the sort on column %d" % column, want, timeout=6)
        except Failure:
            if q.proc.poll() is not None:
                raise
    return q.wait("the sort on column %d" % column, lambda s: sorted_by(s, column) == "down" and want(s), timeout=1)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "wide.vrl")
    with open(model, "w") as f:
        f.write(MODEL)
    q = start(exe, artifacts, config, model, "table_widths", started)
    run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
            and "filled 300" in s.get("outtail", ""), timeout=120)
    open_entity(q, "Primitives", ".arrays:")
    open_entity(q, ".arrays:", "..A")
    s = open_text_view(q, "..A", "1 1 A")
    s = q.wait("the table's header places", lambda s: s["tablecols"].count("|") == 2 and s["tablewidths"] != "")
    q.shot("table")
    narrow = [int(w) for w in s["tablewidths"].split("|")[:-1]]
    check(narrow[1] < 150, "the value column starts narrow (short entries on view): %r" % narrow)
    # downwards by the values: the long text on top
    s = sort_down_until(q, 1, lambda s: LONG in s["tablerows"].split(";")[0])
    s = q.wait("the value column widened to the long text",
               lambda s: int(s["tablewidths"].split("|")[1]) > 250)
    q.shot("widened")
    q.press_until("^A$", "Escape", "the table closed", lambda s: s["textview"].startswith("0 "))
    quit_cleanly(q, "the table widths")


if __name__ == "__main__":
    main(body)
