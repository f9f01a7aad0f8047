"""The editor's right-click menu on the transport model: "Show value of" an
array after a run (not before one, not beyond the end of a line), which
shows the array in the text and table view; "Print selected text...",
greyed without a selection, prints the selected lines alone to a PDF file
through the toolkit's print dialog (read back with pdftotext). A C file
opened is coloured as C/C++: its first keyword drawn in the keywords' blue.""" 
import os
import shutil
import subprocess
import time

from gui_first_minutes import open_file
from gui_print_html import wait_file, window_of
from qen_driver import FRAME, Qen, check, main, menu_at, near, quit_cleanly, rect, run_key, scratch

ARRAY_LINE = 21    # "    CAPACITY: array(PLANTS) of real" (0-based)


def line_y(s, line):
    mx, my, lh, first = [int(v) for v in s["margin"].split()]
    return mx, my + (line - first) * lh + lh // 2


def menu_items(q, x, y, what):
    """Right-click at (x, y): the items of the menu (then closed)."""
    return menu_at(q, x, y, what, focus=FRAME)["menu"].split("|")


def close_menu(q):
    q.key("Escape")
    q.wait("the menu closed", lambda s: s["menu"] == "", timeout=6)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    with open(model) as f:
        lines = f.read().split("\n")
    check(lines[ARRAY_LINE].strip().startswith("CAPACITY: array"), "the array's line: %r" % lines[ARRAY_LINE])
    # the print dialog's file goes to qen's current folder
    q = Qen(os.path.abspath(exe), artifacts, config, [model], name="menu", cwd=work)
    started.append(q)
    s = q.wait("the model in an editor", lambda s: s["docs"] == "1" and s.get("margin", "") != ""
               and s.get("run", "").startswith("0 1"))
    mx, y = line_y(s, ARRAY_LINE)
    on_word = mx + 50    # over "CAPACITY", four blanks in

    items = menu_items(q, on_word, y, "the menu before a run")
    check(not any(i.startswith("Show value of") for i in items), "Show value of without a model: %r" % items)
    check("Print selected text...(off)" in items, "Print selected text greyed without a selection: %r" % items)
    close_menu(q)

    run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"))
    items = menu_items(q, on_word, y, "the menu after the run")
    q.shot("show-value-menu")
    check(items[0] == "Show value of CAPACITY", "the menu's first item after a run: %r" % items)
    q.key("Down", "Return")
    s = q.wait("the array in the text and table view", lambda s: s.get("textview", "").startswith("1 ")
               and s["textview"].endswith(" CAPACITY"))
    q.shot("show-value")
    rows = s.get("tablerows", "")
    check("300" in rows and "Aalen" in rows, "the array's values: %r" % rows)
    q.press_until("CAPACITY", "Escape", "the view closed", lambda s: s.get("textview", "").startswith("0 "))

    # beyond the end of the line: no word, no item
    items = menu_items(q, mx + 900, y, "the menu beyond the line's end")
    check(not any(i.startswith("Show value of") for i in items), "Show value of beyond the line: %r" % items)
    close_menu(q)

    # three whole lines selected, printed alone
    q.focus(FRAME, small=False)
    q.click(mx + 200, y)
    q.key("Home")
    q.key("shift+Down", "shift+Down", "shift+Down")
    q.wait("three lines selected", lambda s: s["seltext"].count("array(") >= 2)
    items = menu_items(q, mx + 60, y, "the menu over the selection")
    check("Print selected text..." in items, "Print selected text enabled with a selection: %r" % items)
    # the keys move over the enabled items only
    pos = [i for i in items if not i.endswith("(off)")].index("Print selected text...")
    q.key(*(["Down"] * (pos + 1) + ["Return"]))
    win, x, wy, w, h = window_of(q, "^Print$")
    q.shot("print-dialog")
    q.click(x + 80, wy + 86)  # the first printer row: "Print to File" where no printer is set up
    time.sleep(1.0)
    q.key("alt+p")
    pdf = os.path.join(work, "output.pdf")
    wait_file(pdf, "printed PDF")
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], stdout=subprocess.PIPE,
                          timeout=60).stdout.decode(errors="replace")
    check("CAPACITY: array(PLANTS) of real" in text and "EXTRA: array(PLANTS)" in text,
          "the selected lines printed:\n" + text[:1500])
    check("model Transport" not in text and "end-model" not in text, "more than the selection printed:\n" + text[:1500])

    # a C file: coloured by the language its extension names
    cfile = os.path.join(work, "probe.c")
    with open(cfile, "w") as f:
        f.write("/* a C file */\nint main(void) { return 0; }\n")
    open_file(q, cfile)
    s = q.wait("the C file coloured", lambda s: s["language"] == "C/C++" and s.get("keyword", "") != "")
    kx, ky, kw, kh = rect(s, "keyword")[:4]
    check(s["keyword"].split()[-1] == "int", "the first keyword: %r" % s["keyword"])
    png = q.shot("c-file")
    check(any(near(c, (0, 0, 255), 60) for c in q.pixels(png, kx, ky, kw, kh)), "the keyword drawn in blue")
    quit_cleanly(q, "after the menu")


if __name__ == "__main__":
    main(body)
