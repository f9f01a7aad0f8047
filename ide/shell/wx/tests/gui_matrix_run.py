"""Optimising a matrix file from the Optimizer menu: the dialog takes the
path of afiro.mps typed into its file field, Start runs it, and the run
pane shows the "Matrix" tab over afiro's 32 columns; then an infeasible LP
of our own goes through "Repair infeasible problem..." and the build list
reports the repair; then the transport model runs and "Export matrix..."
writes its problem as LP with "Total" as the objective. In the dialog
the strategy editors colour the optimizer's control names and describe
the one the mouse rests on, F1 shows the focused control's help, a name dragged from the control list
lands in an editor, where a name typed in lower case takes its own case;
a long search of a market split problem
started from it ends at Build > Stop and the stop dialog's Stop. While a matrix optimisation runs,
Compile and Run of a model in the editor are greyed; the solution print
(".prt") of a run opens as a document. Quitting ends with 0 each time."""
import os
import shutil
import time

from gui_run import run_key, start
from gui_run_control import retry
from qen_driver import FRAME, TIMEOUT, Failure, check, file_dialog_path, main, Qen, quit_cleanly, rect, scratch, sh

AFIRO = "/usr/share/coin/Data/Sample/afiro.mps"
INFEASIBLE = ("Minimize\n obj: x + 2 y\nSubject To\n r1: x + y >= 4\n r2: x <= 1\n r3: y <= 2\nEnd\n")
DIALOG = "^Optimize a matrix from a file$"


def open_dialog(q, letter):
    q.menu_until_window(["alt+o", letter], DIALOG)


def start_file(q, path):
    """Optimizer > Optimize matrix file... with the file typed into the
    dialog's field and Return to start."""
    open_dialog(q, "m")
    fx, fy, fw, fh = rect(q.wait("the matrix file field", lambda s: s.get("mxfile", "") != ""), "mxfile")[:4]
    q.click(fx + fw // 2, fy + fh // 2)
    q.key("ctrl+a")
    q.type(path)
    q.key("Return")


def optimise_with_print(q, path):
    """Optimizer > the matrix dialog with the solution print chosen, the
    file typed into its field, and Return to start."""
    open_dialog(q, "m")
    s = q.wait("the dialog", lambda s: s.get("mxprt", "") != "")
    if s["mxprt"].endswith(" 0"):
        click_until(q, "mxprt", "the solution print chosen", lambda s: s.get("mxprt", "").endswith(" 1"))
    fx, fy, fw, fh = rect(q.state(), "mxfile")[:4]
    q.click(fx + fw // 2, fy + fh // 2)
    q.key("ctrl+a")
    q.type(path)
    q.key("Return")


def market_split(rows, cols):
    """Rows of 0..99 coefficients on binaries, each equal to half its sum
    with its deviations minimised: a search of a very large tree."""
    seed = 12345
    lines = ["Minimize", " obj: " + " + ".join("s%d + t%d" % (i, i) for i in range(1, rows + 1)), "Subject To"]
    for i in range(1, rows + 1):
        terms, total = [], 0
        for j in range(1, cols + 1):
            seed = (seed * 6364136223846793005 + 1442695040888963407) % (1 << 64)
            a = (seed >> 33) % 100
            total += a
            terms.append("%d x%d" % (a, j))
        lines.append(" r%d: %s + s%d - t%d = %d" % (i, " + ".join(terms), i, i, total // 2))
    lines += ["Binaries", " " + " ".join("x%d" % j for j in range(1, cols + 1)), "End", ""]
    return "\n".join(lines)


def rest_until(q, points, what, pred):
    """Rests the mouse at each point in turn until the state shows pred: the
    editor tells a resting mouse from the motion that brought it there, and
    a motion the loaded display server merged away is made again."""
    for x, y in points:
        q.sh_mouse(x, y)
        try:
            return q.wait(what, pred, timeout=6)
        except Exception:
            if q.proc.poll() is not None:
                raise
    return q.wait(what, pred, timeout=1)


def build_stop(q):
    """Build > Stop: the stop dialog asks first, and its choice of a fresh
    session, "Ask Vorla/Optimizer to stop", is taken with Return."""
    q.focus(FRAME, small=False)
    q.key("alt+b")
    q.key("s")
    s = q.wait("the stop dialog", lambda s: s.get("stopdialog", "") != "")
    check(s["stopdialog"].startswith("1461 "), "the dialog offers to stop: " + s["stopdialog"])
    q.key("Return")


def click_until(q, key, what, pred, tries=4):
    """Clicks the middle of the state's rectangle key (read afresh: a dialog
    still being placed moves it) until the state shows pred."""
    for _ in range(tries):
        x, y, w, h = rect(q.state(), key)[:4]
        q.click(x + w // 2, y + h // 2)
        try:
            return q.wait(what, pred, timeout=8)
        except Exception:
            if q.proc.poll() is not None:
                raise
    return q.wait(what, pred, timeout=1)


def strategies_and_stop(exe, artifacts, config, work, started):
    split = os.path.join(work, "split.lp")
    with open(split, "w") as f:
        f.write(market_split(5, 40))
    # this session drags a text: the leak check unwinds the toolkit's frames fully
    # (its drag source's own leak is suppressed by name, lsan.supp)
    asan = os.environ.get("ASAN_OPTIONS", "detect_leaks=1")
    q = Qen(exe, artifacts, config, [], name="matrix_strategies",
            extra_env={"ASAN_OPTIONS": asan + ":fast_unwind_on_malloc=0"})
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    open_dialog(q, "m")
    s = q.wait("the control list", lambda s: s.get("mxlist", "0") not in ("", "0"))
    check(int(s["mxlist"]) > 150, "the optimizer's control names listed: " + s["mxlist"])
    # F1 in the file field: its help text
    s = q.press_until(DIALOG, "F1", "the file field's help", lambda s: s.get("mxhelp", "").startswith("The matrix file"))
    time.sleep(1)
    q.shot("help")
    s = click_until(q, "mxmore", "the five strategies shown", lambda s: s.get("mxkeyword", "").endswith(" CUTSTRATEGY"))
    kx, ky, kw, kh = rect(s, "mxkeyword")[:4]
    # strategy 2 checked: its editor takes the mouse
    click_until(q, "mxcheck2", "strategy 2 checked", lambda s: s.get("mxcheck2", "").endswith(" 1 1"))
    # the mouse, brought onto the name in one move from the check box,
    # rests there: its description from the optimizer module
    q.sh_mouse(kx + kw // 2, ky + kh // 2)
    s = q.wait("the name's description", lambda s: s.get("mxtip", "").startswith("trns_CUTSTRATEGY|"))
    check("Integer control" in s["mxtip"], "the control's type described: " + s["mxtip"])
    png = q.shot("strategies")
    blue = [p for p in q.pixels(png, kx, ky, kw, kh) if p[2] > 150 and p[0] < 100 and p[1] < 100]
    check(len(blue) > 10, "the control name drawn in blue: %d pixels" % len(blue))
    # resting past the line's end hides it
    s = rest_until(q, [(kx + kw + 300 + d, ky + kh // 2) for d in (0, 3, -3, 6, -6)], "the description hidden",
                   lambda s: s.get("mxtip", "x") == "")
    # the market split problem with strategy 1 only, stopped while it searches
    s = click_until(q, "mxmore", "one strategy editor", lambda s: s.get("mxkeyword", "x") == "")
    # a name of the control list dragged into the strategy editor
    lx, ly, lw, lh, name = rect(s, "mxlistfirst")
    ex, ey, ew, eh = rect(s, "mxeditor1")[:4]
    # dragged again while the editor does not show it: a loaded display can
    # lose the press or the drop (the editor's text is typed over below)
    def drag():
        q.click(lx + 20, ly + lh // 2)
        sh("xdotool", "mousedown", "1")
        for k in range(1, 11):
            q.sh_mouse(lx + 20 + (ex + 40 - lx - 20) * k // 10, ly + lh // 2 + (ey + 8 - ly - lh // 2) * k // 10)
            time.sleep(0.05)
        time.sleep(0.3)
        sh("xdotool", "mouseup", "1")
    s = retry(q, "the dropped name", drag, lambda s: name in s.get("mxeditor1", "").split(" ", 4)[-1], timeout=15)
    # the strategy the search runs with: a time limit far beyond the stop;
    # the name typed in lower case takes its own case
    for _ in range(4):
        # keys pressed while the toolkit still ends the drag can be lost
        q.click(ex + ew // 2, ey + eh // 2)
        q.key("ctrl+a")
        q.type("maxtime=100")
        try:
            q.wait("the strategy typed", lambda s: s.get("mxeditor1", "").endswith(" MAXTIME=100"), timeout=6)
            break
        except Exception:
            if q.proc.poll() is not None:
                raise
    q.wait("the strategy typed", lambda s: s.get("mxeditor1", "").endswith(" MAXTIME=100"), timeout=1)
    fx, fy, fw, fh = rect(s, "mxfile")[:4]
    q.click(fx + fw // 2, fy + fh // 2)
    q.key("ctrl+a")
    q.type(split)
    q.key("Return")
    q.wait("the search running", lambda s: s.get("matrix", "").endswith(" 1"))
    time.sleep(2)
    build_stop(q)
    begin = time.time()
    s = q.wait("the search stopped", lambda s: s.get("matrix", "").endswith(" 0"), timeout=30)
    check(time.time() - begin < 20, "stopped in %.1f s" % (time.time() - begin))
    # the stop reported; after it at most the optimizer's own status of the
    # search it ended
    lines = s["build"].split("|")[:-1]
    check("QEN: Execution interrupted" in lines, "the stop reported: %r" % lines[-5:])
    after = lines[len(lines) - 1 - lines[::-1].index("QEN: Execution interrupted") + 1:]
    check(all(t == "Finished global search." for t in after), "after the stop: %r" % after)
    time.sleep(1)
    q.shot("stopped")
    quit_cleanly(q, "qen after the stopped search")


def busy_and_print(exe, source, artifacts, config, work, started):
    """While a matrix optimisation runs, Compile and Run of the model in the
    editor are greyed; a run with "Write solution to formatted ASCII file"
    opens the ".prt" written beside the matrix file."""
    split = os.path.join(work, "busy.lp")
    with open(split, "w") as f:
        f.write(market_split(5, 40))
    mps = os.path.join(work, "afiro.mps")
    shutil.copy(AFIRO, mps)
    model = os.path.join(work, "busy.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    q = start(exe, artifacts, config, model, "matrix_busy", started)
    q.wait("Compile and Run enabled", lambda s: s.get("runtools") == "1 1")
    optimise_with_print(q, split)
    s = q.wait("the search running with Compile and Run greyed",
               lambda s: s.get("matrix", "").endswith(" 1") and s.get("runtools") == "0 0")
    q.shot("busy-greyed")
    # the optimizer alone runs: the wizards stay offered
    s = q.wait("the Wizards tool enabled during a matrix optimisation",
               lambda s: "Wizards|" in s.get("exectools", "") and s.get("wizardtool") == "1" and
               s.get("matrix", "").endswith(" 1"))
    build_stop(q)
    # the stopped search prints its incumbent too: the print opens (a text
    # file, for which Compile and Run stay greyed)
    s = q.wait("the search stopped, its print open", lambda s: s.get("matrix", "").endswith(" 0")
               and s.get("active") == split[:-3] + ".prt" and s.get("runtools") == "0 0", timeout=30)
    # afiro with the solution print: its ".prt" opens as a document (the
    # editor holds the keys: the run pane's list would take the menu's letter)
    for _ in range(3):
        ex, ey, ew, eh = rect(q.state(), "editor")[:4]
        q.click(ex + ew // 2, ey + eh // 2)
        q.focus(FRAME, small=False)
        q.key("alt+o")
        q.key("m")
        try:
            s = q.wait("the dialog again", lambda s: s.get("mxprt", "").endswith(" 1"), timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = q.wait("the dialog again", lambda s: s.get("mxprt", "").endswith(" 1"), timeout=1)
    fx, fy, fw, fh = rect(s, "mxfile")[:4]
    q.click(fx + fw // 2, fy + fh // 2)
    q.key("ctrl+a")
    q.type(mps)
    q.key("Return")
    prt = os.path.join(work, "afiro.prt")
    s = q.wait("the solution print open", lambda s: s.get("active") == prt, timeout=60)
    check(os.path.exists(prt), "the solution print written beside the matrix: " + prt)
    with open(prt) as f:
        text = f.read()
    check(text.startswith("Problem: " + mps[:-4]) and "Rows:" in text and "Columns:" in text,
          "afiro's rows and columns in the print:\n" + text[:400])
    # the wait dialogs of the print and of the summary came and went
    s = q.wait("the wait dialogs closed", lambda s: s.get("waitdialog", "").split(" ", 2)[1:2] == ["0"])
    shown, _, last = s["waitdialog"].split(" ", 2)
    check(int(shown) >= 2 and last == "Writing solution summary to screen...",
          "the print's and the summary's wait dialogs: " + s["waitdialog"])
    time.sleep(1)
    q.shot("prt-open")
    quit_cleanly(q, "qen after the solution print")


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    busy_and_print(exe, source, artifacts, config, work, started)
    strategies_and_stop(exe, artifacts, config, work, started)
    bad = os.path.join(work, "bad.lp")
    with open(bad, "w") as f:
        f.write(INFEASIBLE)
    q = Qen(exe, artifacts, config, [], name="matrix_run")
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))

    open_dialog(q, "m")
    q.type(os.path.join(work, "afiro.mps"))
    q.shot("dialog")
    q.key("Return")
    s = q.wait("afiro solved, the Matrix tab shown",
               lambda s: s.get("matrix", "").startswith("32 ") and s.get("runtab") == "Matrix")
    check(s["matrix"] == "32 0 0", "afiro's 32 columns and no IIS: " + s["matrix"])
    time.sleep(1)
    q.shot("afiro")
    quit_cleanly(q, "qen after afiro")

    # the infeasible LP through "Repair infeasible problem..."
    q = Qen(exe, artifacts, config, [], name="matrix_repair")
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    open_dialog(q, "r")
    q.type(bad)
    q.key("Return")
    # the run ends after the report (its solution print is written then)
    s = q.wait("the repair reported and the run ended",
               lambda s: s.get("buildlast") == "Relaxed optimum found." and s.get("matrix", "").endswith(" 0"))
    check(s["matrix"].startswith("2 "), "the repaired LP's 2 columns: " + s["matrix"])
    q.shot("repaired")
    quit_cleanly(q, "qen after the matrix runs")

    # the export of a model's problem
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    q = start(exe, artifacts, config, model, "matrix_export", started)
    s = run_key(q, "the transport run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"))
    check("status:0" in s["run"], "the run succeeded: " + s["run"])
    q.menu_until_window(["alt+b", "x"], "^Export problem to matrix file$")
    q.shot("export")
    q.key("Return")
    out = os.path.join(work, "transport_export.lp")
    file_dialog_path(q, "Export", out)
    end = time.time() + TIMEOUT
    while not os.path.exists(out) and time.time() < end:
        time.sleep(0.3)
    check(os.path.exists(out), "the problem written to " + out)
    with open(out) as f:
        text = f.read()
    check("inimize" in text and "ship" in text, "an LP file of the transport problem:\n" + text[:300])
    quit_cleanly(q, "qen after the export")


if __name__ == "__main__":
    main(body)
