"""The stochastic dashboard's text view, in qen, on the scripted stochastic
module of the window tests (BUILD/qentestdso/vlsp.dso): the values of a
random parameter in the selected scenarios are shown in the language's
colouring (the numbers in the number style), their distribution in the
dashboard's distribution view, and a right click opens the
view's own menu "&Copy" (greyed without a selection), "&Find...", "&Select
All": Select All selects the whole text, Copy puts it on the clipboard, and
Find... opens a find dialog whose search selects the text found."""
import os
import subprocess
import sys
import time

from gui_extviews import SP_MODEL, node_centres, raise_window, run_to_dashboard, show_xi_values, start
from qen_driver import Failure, check, main, quit_cleanly, scratch

VALUES = "[3,12%] 20|[4,18%] 20|[5,30%] 20|"
NUMBER_STYLE = "6"


def clipboard():
    """The display's clipboard text, read by another X client (Tk), with
    line ends as "|"; "" when it holds none."""
    read = ("import tkinter\nr = tkinter.Tk()\nr.withdraw()\ntry:\n    print(r.clipboard_get(), end='')\n"
            "except tkinter.TclError:\n    pass\n")
    r = subprocess.run([sys.executable, "-c", read], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
    return r.stdout.decode("utf-8", "replace").replace("\r", "|").replace("\n", "|")


def view(s):
    """The text view's screen rectangle, selection and find-dialog flag."""
    v = [int(x) for x in s["stochtextview"].split()]
    return v[:4], (v[4], v[5]), v[6] == 1


def menu_choice(q, key, what, done):
    """A right click on the text view's first line (inside a selection of
    the whole text, which it keeps), then key chosen; waits until
    done(state) holds."""
    for _ in range(3):
        raise_window("^Stochastic Dashboard$")
        (x, y, w, h), _, _ = view(q.state())
        q.click(x + 30, y + 8, button=3)
        try:
            s = q.wait("the text view's menu", lambda s: s["stochtextmenu"] != "", timeout=6)
        except Failure:
            if q.proc.poll() is not None:
                raise
            continue
        q.shot("menu-" + key)
        q.key(key)
        return s["stochtextmenu"], q.wait(what, done, timeout=10)
    raise Failure("no menu on a right click in the text view (%s)" % what)


def distribution_of_xi(s):
    """The distribution view the dashboard holds: placed at (222, 260), 221
    wide, with xi's statistics over the five scenarios and its chart."""
    at = [int(v) for v in s["stochdistat"].split()]
    check(at[:3] == [222, 260, 221] and at[3] > 100, "the distribution view's place: " + s["stochdistat"])
    shown, title, low, median, high, expected, points, _ = s["stochdist"].split("|")
    check(shown.startswith("1 "), "the distribution view shown: " + s["stochdist"])
    check((title, low.split(), median.split(), high.split(), expected.split()[-1]) ==
          ("{2}xi", ["Min:", "10.000000"], ["Median:", "20.000000"], ["Max:", "20.000000"], "16.000000"),
          "xi's statistics: " + s["stochdist"])
    check(points.split(";")[-2:] == ["20:1", ""], "the cumulative chart ends at (20, 1): " + points)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    dso = os.path.join(os.path.dirname(os.path.dirname(exe)), "qentestdso")
    check(os.path.exists(os.path.join(dso, "vlsp.dso")), "the scripted module is built in " + dso)
    path = os.path.join(work, "spview.vrl")
    with open(path, "w") as f:
        f.write(SP_MODEL)
    q = start(exe, artifacts, config, path, "stoch_text", started, dso)
    s = run_to_dashboard(q)
    time.sleep(0.8)
    raise_window("^Stochastic Dashboard$")
    s = show_xi_values(q, node_centres(q.state()))
    # "[3,12%] 20": the scenario number, the percentage and the value in
    # the number style
    # the control styles its text when it next draws: the styles are awaited
    coloured = lambda s: (len(s.get("stochtextstyles", "")) == 10
                          and all(s["stochtextstyles"][k] == NUMBER_STYLE for k in (1, 3, 4, 8, 9)))
    try:
        s = q.wait("the first line's numbers coloured", coloured, timeout=20)
    except Failure:
        pass
    styles = q.state().get("stochtextstyles", "")
    check(len(styles) == 10 and all(styles[k] == NUMBER_STYLE for k in (1, 3, 4, 8, 9)),
          "the first line's numbers coloured as numbers: %r" % styles)
    s = q.state()
    q.shot("coloured")
    distribution_of_xi(q.state())
    items, s = menu_choice(q, "s", "the whole text selected",
                           lambda s: view(s)[1][0] == 0 and view(s)[1][1] >= len(VALUES) - 1)
    check(items == "&Copy (greyed)|&Find...|&Select All|", "the text view's own menu: %r" % items)
    items, s = menu_choice(q, "c", "the menu closed", lambda s: s["stochtextmenu"] == "")
    copied = ""
    for _ in range(20):
        copied = clipboard().replace("||", "|").rstrip("|")
        if copied == VALUES.rstrip("|"):
            break
        time.sleep(0.3)
    check(copied == VALUES.rstrip("|"), "the values copied to the clipboard: %r" % copied)
    check(items == "&Copy|&Find...|&Select All|", "Copy offered with a selection: %r" % items)
    items, s = menu_choice(q, "f", "the find dialog", lambda s: view(s)[2])
    for _ in range(3):
        q.focus("^Find$")
        q.type("18%")
        q.key("Return")
        try:
            s = q.wait("18% found", lambda s: view(s)[1][1] - view(s)[1][0] == 3
                       and s["stochtext"][view(s)[1][0]:view(s)[1][1]] == "18%", timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
            q.key("ctrl+a")
    else:
        raise Failure("the find dialog's search for 18%: " + q.state()["stochtextview"])
    q.shot("found")
    q.key("Escape")
    q.wait("the find dialog closed", lambda s: not view(s)[2], timeout=10)
    quit_cleanly(q, "stoch_text")


if __name__ == "__main__":
    main(body)
