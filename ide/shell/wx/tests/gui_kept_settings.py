"""Every kind of kept setting survives restart after restart.

qen is started five times on one settings folder. In each of the first
four sessions one setting of each kind is changed by the user's own keys
and clicks: an editor option (the tab size, Properties...), the layout (the
Model Explorer bar shown or hidden), the recent files (another file
opened), a run option (Build > Options..., "drawsimplex"), a debug option
(the soft breakpoints), a watch (one more name), a breakpoint's condition
(its value) and a matrix choice (the solution print of the matrix dialog,
with a matrix optimised). Every later start shows every one of them as
the session before left it."""
import os
import shutil
import time

from gui_first_minutes import activate, open_file
from gui_matrix_run import AFIRO, DIALOG, click_until
from gui_run_control import MODEL, LOOP_LINE, dialog_controls, line_y, menu_choice, retry, type_watch
from qen_driver import FRAME, Failure, Qen, check, main, menu_at, quit_cleanly, rect, scratch

STARTS = 5
WATCHES = ["x(2)", "S", "rec", "total"]   # session k adds WATCHES[k - 1]


def wanted(k):
    """What session k (1 to 4) leaves behind."""
    return {
        "tab": 4 + k,
        "explorer": (k + 1) % 2,       # the Model Explorer bar: hidden, shown, hidden, shown
        "recent": "extra%d.vrl" % k,
        "drawsimplex": (k + 1) % 2,    # on by default: off, on, off, on
        "soft": k % 2,                 # soft breakpoints: on, off, on, off
        "watches": WATCHES[:k],
        "condition": 6 + k,            # "i = 7", then 8, 9, 10
        "solutionprint": k % 2,        # the matrix dialog's solution print: on, off, on, off
    }


def start(exe, artifacts, config, model, name, started):
    q = Qen(exe, artifacts, config, [model], name=name)
    started.append(q)
    q.wait("the model in an editor", lambda s: s["frame"].endswith(" 1") and s["active"] == model
           and s.get("run", "").startswith("0 1") and s.get("margin", "") != "")
    time.sleep(1)
    check(q.state()["box"] == "", "%s: a box at start: %r" % (name, q.state()["box"]))
    return q


def tab_size(s):
    return int(s["editorfont"].split("tab:")[1].split()[0])


def explorer_shown(s):
    return int(s["panes"].split()[0].split(":")[1])


def run_option(s, name):
    return int(s["runoptions"].split(name + ":")[1].split()[0])


def watch_names(s):
    return [p.split("=")[0] for p in s["watch"].split("|") if p and p.split("=")[0]]


def condition_text(value):
    return "%d:i^%d^=^Numeric comparison|" % (LOOP_LINE, value)


def editor_click(q, line=1):
    q.focus(FRAME, small=False)
    mx, y = line_y(q.state(), line)
    q.click(mx + 200, y)


# ---- the checks of a later start

def check_editor_state(q, w, what):
    s = q.state()
    check(tab_size(s) == w["tab"], "%s: tab size %d, kept %d" % (what, tab_size(s), w["tab"]))
    check(explorer_shown(s) == w["explorer"], "%s: Model Explorer bar %s, kept %d" % (what, s["panes"], w["explorer"]))
    check(run_option(s, "drawsimplex") == w["drawsimplex"], "%s: run options %s" % (what, s["runoptions"]))
    check(watch_names(s) == w["watches"], "%s: watches %r, kept %r" % (what, watch_names(s), w["watches"]))
    check(s["conditions"] == condition_text(w["condition"]), "%s: condition %r" % (what, s["conditions"]))


def check_recent(q, work, w, what):
    """The file the session before opened last is in the recent files,
    and the File menu's entry of it opens it."""
    extra = os.path.join(work, w["recent"])
    s = q.state()
    mru = [p for p in s["mru"].split("|") if p]
    check(extra in mru[:2], "%s: recent files %r, kept %s" % (what, mru, extra))
    index = mru.index(extra) + 1
    for _ in range(3):
        # File > Recent File (the item above the separator before Exit), its entry
        editor_click(q)
        q.key("alt+f")
        time.sleep(0.3)
        q.key("Up", "Up", "Right")
        time.sleep(0.3)
        q.key(*(["Down"] * (index - 1) + ["Return"]))
        try:
            q.wait("the recent file opened", lambda s: s["active"] == extra, timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
            q.key("Escape")
    q.wait("the recent file opened", lambda s: s["active"] == extra, timeout=2)
    q.shot("recent-opened")
    q.key("alt+f")
    q.key("c")
    q.wait("the recent file closed", lambda s: s["active"] != extra)


# ---- the changes of a session (with the checks of the dialogs' kept choices)

def debug_options(q, w_before, w, what):
    s = q.state()
    tx, ty = [int(v) for v in s["debugoptionstool"].split()]
    s = retry(q, "the debugging options", lambda: q.click(tx, ty),
              lambda s: s.get("debugdialog", "").startswith("Debugging options"))
    ctl = dialog_controls(s, "debugdialog")
    if w_before:
        check(ctl[1451][2] == w_before["soft"], "%s: soft breakpoints %s" % (what, s["debugdialog"]))
    if ctl[1451][2] != w["soft"]:
        # the radio button of soft or of hard breakpoints
        q.click(*ctl[1451 if w["soft"] else 1453][:2])
        q.wait("soft breakpoints %d" % w["soft"], lambda s: dialog_controls(s, "debugdialog")[1451][2] == w["soft"])
    q.shot("debug-options")
    q.key("Return")
    q.wait("the options applied", lambda s: s.get("debugdialog", "") == "")


def matrix_choice(q, work, model, w_before, w, what):
    q.menu_until_window(["alt+o", "m"], DIALOG)
    s = q.wait("the matrix dialog", lambda s: s.get("mxprt", "") != "")
    if w_before:
        check(s["mxprt"].endswith(" %d" % w_before["solutionprint"]), "%s: solution print %s" % (what, s["mxprt"]))
    if not s["mxprt"].endswith(" %d" % w["solutionprint"]):
        click_until(q, "mxprt", "the solution print %d" % w["solutionprint"],
                    lambda s: s.get("mxprt", "").endswith(" %d" % w["solutionprint"]))
    q.shot("matrix-dialog")
    fx, fy, fw, fh = rect(q.wait("the matrix file field", lambda s: s.get("mxfile", "") != ""), "mxfile")[:4]
    q.click(fx + fw // 2, fy + fh // 2)
    q.key("ctrl+a")
    q.type(os.path.join(work, "afiro.mps"))
    q.key("Return")
    prt = os.path.join(work, "afiro.prt")
    q.wait("the matrix optimised", lambda s: s.get("mxprt", "") == "" and s["matrix"].split()[0] != "0"
           and s["matrix"].endswith(" 0") and (s["active"] == prt or not w["solutionprint"]), timeout=60)
    activate(q, model)


def change_tab_size(q, size):
    def menu():
        editor_click(q, 3)
        mx, y = line_y(q.state(), 3)
        menu_at(q, mx + 200, y, "the right-click menu")
        q.key("Up", "Return")
    s = retry(q, "the editor's properties", menu, lambda s: s.get("properties", "") != "")
    places = dict(p.split(":", 1) for p in s["properties"].split())
    x, y = [int(v) for v in places["tab"].split(",")]
    q.click(x - 10, y)
    q.key("ctrl+a")
    q.type(str(size))
    q.key("Tab")
    x, y = [int(v) for v in places["ok"].split(",")]
    q.click(x, y)
    q.wait("tab size %d" % size, lambda s: s.get("properties", "") == "" and tab_size(s) == size)


def toggle_explorer(q, shown):
    def act():
        # View > Project Bar: the Model Explorer's item while a document is open
        editor_click(q)
        q.key("alt+v")
        q.key("p")
    retry(q, "the Model Explorer bar %d" % shown, act, lambda s: explorer_shown(s) == shown)


def toggle_drawsimplex(q, value):
    def act():
        editor_click(q)
        q.key("alt+b")
        q.key("o")
    retry(q, "the run options", act, lambda s: "Run options|" in s["dialogs"])
    q.focus("Run options")
    q.key("space")
    q.key("Return")
    q.wait("drawsimplex %d" % value, lambda s: run_option(s, "drawsimplex") == value
           and "Run options|" not in s["dialogs"])


def add_watch(q, row, name):
    s = q.state()
    tx, ty = [int(v) for v in s["watchtab"].split()]
    retry(q, "the watch table shown", lambda: q.click(tx, ty), lambda s: s["infotab"] == "2")

    retry(q, "the watch on " + name, lambda: type_watch(q, row, name),
          lambda s: len(watch_names(s)) > row and watch_names(s)[row] == name)


def set_condition(q, first, value):
    if first:
        mx, y = line_y(q.state(), LOOP_LINE)
        retry(q, "a breakpoint on the loop's line", lambda: q.click(mx + 6, y),
              lambda s: s["breakpoints"] == "%d " % LOOP_LINE)
    else:
        # a breakpoint with a condition offers "Remove existing breakpoint
        # condition" where the new one would be set (the same third item):
        # the kept condition goes first, as a user changes it
        menu_choice(q, LOOP_LINE, 200, 3, "the kept condition removed",
                    lambda s: s["conditions"] == "" and s.get("debugdialog", "") == "")
    s = menu_choice(q, LOOP_LINE, 200, 3, "the condition dialog",
                    lambda s: s.get("debugdialog", "").startswith("Breakpoint condition"))
    ctl = dialog_controls(s, "debugdialog")
    q.click(ctl[1015][0] + 20, ctl[1015][1])
    q.key("ctrl+a")
    q.type("i")
    q.click(ctl[1016][0] + 20, ctl[1016][1])
    q.key("ctrl+a")
    q.type(str(value))
    q.shot("condition")
    q.key("Return")
    q.wait("the condition i = %d" % value, lambda s: s.get("debugdialog", "") == ""
           and s["conditions"] == condition_text(value))


def session(exe, artifacts, config, work, model, k, started):
    what = "start %d" % k
    q = start(exe, artifacts, config, model, "start%d" % k, started)
    before = wanted(k - 1) if k > 1 else None
    q.shot("started")
    if before:
        check_editor_state(q, before, what)
        check_recent(q, work, before, what)
    if k == STARTS:
        debug_options(q, before, before, what)
        matrix_choice(q, work, model, before, before, what)
        quit_cleanly(q, what)
        return
    w = wanted(k)
    debug_options(q, before, w, what)
    matrix_choice(q, work, model, before, w, what)
    toggle_drawsimplex(q, w["drawsimplex"])
    add_watch(q, k - 1, w["watches"][-1])
    set_condition(q, k == 1, w["condition"])
    toggle_explorer(q, w["explorer"])
    # the file opened last is active at exit: the editor options are kept from it
    extra = os.path.join(work, w["recent"])
    open_file(q, extra)
    change_tab_size(q, w["tab"])
    q.shot("changed")
    quit_cleanly(q, what)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "kept.vrl")
    with open(model, "w") as f:
        f.write(MODEL)
    shutil.copy(AFIRO, os.path.join(work, "afiro.mps"))
    for k in range(1, STARTS):
        with open(os.path.join(work, "extra%d.vrl" % k), "w") as f:
            f.write("model Extra%d\nend-model\n" % k)
    for k in range(1, STARTS + 1):
        session(exe, artifacts, config, work, model, k, started)
        started.clear()


if __name__ == "__main__":
    main(body)
