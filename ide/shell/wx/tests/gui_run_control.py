"""Run control and the debugger as a user meets them, on the program a user
runs. A conditional breakpoint "i = 7" made from the editor's right-click
menu stops a loop at its eighth pass and not before; watches on an array
entry, a set and a record show their values there; Stop asks what kind of
stop is wanted and "Ask Vorla/Optimizer to stop" ends the run; a line of
the Search list (Find All Occurrences) takes the caret to its line; the
debugging options' soft breakpoints run through the breakpoint writing the
watches; a run option is changed. After a restart on the same settings the
breakpoint with its condition (from the model's .bdg file), the watch names,
the soft breakpoints and the run option are all back. A compile error's line
of the Build list offers its help from its right-click menu; after a run the
run options offer the loaded model's parameters. Last, Stop during the
global search of a MIP and "Accept current MIP solution" end the search
early with its incumbent printed by the model."""
import os
import re
import shutil
import struct

from gui_progress import command_line_optimum_later, ints, model_text
from gui_run import SYNTAX_MODEL, run_key, start
from qen_driver import FRAME, Failure, check, main, menu_at, near, quit_cleanly, rect, scratch

MODEL = """model Rc
  declarations
    R = 1..3
    x: array(R) of integer
    S: set of string
    P = record
      a: integer
      b: string
    end-record
    rec: P
    i, total: integer
  end-declarations
  S := {"p", "q"}
  rec.a := 4; rec.b := "w"
  forall(j in R) x(j) := 10 * j
  forall(k in 1..10) do
    i := k - 1
    total += i
  end-do
  writeln("total=", total)
end-model
"""
LOOP_LINE = 17      # "total += i" (0-based)
WRITE_LINE = 19     # the writeln
WATCHES = ["x(2)", "S", "rec", "total"]


def retry(q, what, act, pred, tries=3, timeout=8):
    """Does act until the state shows pred (a key or click can be lost on a
    loaded display). An act that waits for a step of its own and fails
    there has lost its key or click too: the try ends and the next begins."""
    for _ in range(tries):
        try:
            act()
            return q.wait(what, pred, timeout=timeout)
        except Failure:
            if q.proc.poll() is not None:
                raise
    return q.wait(what, pred, timeout=2)


def line_y(s, line):
    mx, my, lh, first = [int(v) for v in s["margin"].split()]
    return mx, my + (line - first) * lh + lh // 2


def dialog_controls(s, key):
    """id -> (x, y, state) of an open dialog's controls."""
    out = {}
    for part in s[key].split()[1:]:
        if ":" not in part:
            continue
        ident, xy, on = part.split(":")
        x, y = xy.split(",")
        out[int(ident)] = (int(x), int(y), int(on))
    return out


def menu_choice(q, line, x_offset, downs, what, pred):
    """The editor's right-click menu on a line, its item chosen by keys."""
    def act():
        mx, y = line_y(q.state(), line)
        menu_at(q, mx + x_offset, y, "the right-click menu", focus=FRAME)
        q.key(*(["Down"] * downs + ["Return"]))
    return retry(q, what, act, pred)


def type_watch(q, row, name):
    """A click on a row of the shown watch table, then the name typed and
    Return once the row's editor is open (keys sent before it go to the
    table itself); nothing typed when no editor opened."""
    wx, wy, ww, wh = [int(v) for v in q.state()["watchxy"].split()]
    q.click(wx + 40, wy + row * wh + wh // 2)
    try:
        q.wait("the editor of watch row %d" % row, lambda s: s["watchedit"] == "1", timeout=5)
    except Failure:
        if q.proc.poll() is not None:
            raise
        return
    q.type(name)
    q.key("Return")


def set_watches(q):
    s = q.state()
    tx, ty = [int(v) for v in s["watchtab"].split()]
    retry(q, "the watch table shown", lambda: q.click(tx, ty), lambda s: s["infotab"] == "2")
    for row, name in enumerate(WATCHES):
        retry(q, "the watch on " + name, lambda row=row, name=name: type_watch(q, row, name),
              lambda s, n=name: (n + "=") in s["watch"])


def debug_key(q, key, what, pred, timeout=20):
    def act():
        q.focus(FRAME, small=False)
        mx, y = line_y(q.state(), 1)
        q.click(mx + 200, y)   # the editor has the keys
        q.key(key)
    return retry(q, what, act, pred, timeout=timeout)


def properties_menu(q):
    """The editor's right-click menu, its last item ("Properties...")."""
    mx, y = line_y(q.state(), 3)
    menu_at(q, mx + 200, y, "the right-click menu", focus=FRAME)
    check(s_items(q)[-1] == "Properties...", "Properties... is the last item and enabled: %r" % s_items(q))
    q.key("Up", "Return")


def s_items(q):
    return q.state()["menu"].split("|")


def build_menu(q, letter):
    """An item of the Build menu by its letter, the editor holding the keys
    (a list of the info pane holding them takes the menu's letter itself)."""
    q.focus(FRAME, small=False)
    mx, y = line_y(q.state(), 1)
    q.click(mx + 200, y)
    q.key("alt+b")
    q.key(letter)


def watch_values(s):
    """name -> value text of the watches (a value may hold "|" itself)."""
    text, out = s["watch"], {}
    for k, name in enumerate(WATCHES):
        start = text.find(name + "=")
        if start < 0:
            continue
        start += len(name) + 1
        end = text.find("|" + WATCHES[k + 1] + "=", start) if k + 1 < len(WATCHES) else len(text) - 1
        out[name] = text[start:end]
    return out


def first_session(exe, artifacts, config, model, started):
    q = start(exe, artifacts, config, model, "first", started)
    s = q.wait("the margin", lambda s: s.get("margin", "") != "")
    # a breakpoint by a click in the margin, then its condition from the
    # right-click menu: "i = 7", numeric
    mx, y = line_y(s, LOOP_LINE)
    retry(q, "a breakpoint on the loop's line", lambda: q.click(mx + 6, y),
          lambda s: s["breakpoints"] == "%d " % LOOP_LINE)
    menu_choice(q, LOOP_LINE, 200, 3, "the condition dialog",
                lambda s: s.get("debugdialog", "").startswith("Breakpoint condition"))
    s = q.state()
    ctl = dialog_controls(s, "debugdialog")
    check(ctl[1463][2] == 0 and ctl[1263][2] == 0, "opens with \"=\" and numeric comparison: " + s["debugdialog"])
    q.shot("condition-dialog")
    q.click(ctl[1015][0] + 20, ctl[1015][1])
    q.type("i")
    q.click(ctl[1016][0] + 20, ctl[1016][1])
    q.type("7")
    q.shot("condition-typed")
    q.key("Return")
    s = q.wait("the conditional breakpoint", lambda s: s.get("debugdialog", "") == ""
               and s["conditions"] == "%d:i^7^=^Numeric comparison|" % LOOP_LINE)

    set_watches(q)
    s = debug_key(q, "F5", "the stop at the eighth pass",
                  lambda s: s["run"].split()[2] == "1" and s["execline"] == "%d " % LOOP_LINE)
    s = q.wait("the watches' values", lambda s: watch_values(s).get("total") == "21")
    w = watch_values(s)
    check(w["x(2)"] == "20", "the array entry: %r" % w)
    check(w["S"] == '{"p","q"}', "the set: %r" % w)
    check("4" in w["rec"] and "w" in w["rec"] and "Cannot" not in w["rec"], "the record: %r" % w)
    tx, ty = [int(v) for v in s["watchtab"].split()]
    q.click(tx, ty)
    q.wait("the watch table shown", lambda s: s["infotab"] == "2")
    q.shot("stopped-eighth-pass")

    # Stop asks first; the choice offered is to stop, the settings editor off
    s = retry(q, "the stop dialog", lambda: build_menu(q, "s"), lambda s: s.get("stopdialog", "") != "")
    check(s["stopdialog"].startswith("1461 0"), "\"Ask Vorla/Optimizer to stop\", editor disabled: " + s["stopdialog"])
    enabled = {p.split(":")[0]: p.split(":")[2] for p in s["stopdialog"].split()[2:]}
    check(enabled == {"1460": "1", "1461": "1", "1462": "0", "1463": "1"},
          "the forced stop alone is disabled: " + s["stopdialog"])
    q.shot("stop-dialog")
    q.key("Return")
    s = q.wait("the run stopped", lambda s: s["run"].startswith("0 1 0") and s.get("stopdialog", "") == "")
    check("total=" not in s["outhead"], "the model did not go on: " + s["outhead"])

    # Find All Occurrences of "total" on the writeln; a line of the Search list
    # takes the caret to its line
    menu_choice(q, WRITE_LINE, 140, 1, "the search list",
                lambda s: s["search"].count("(Line: ") == 3 and s["infotab"] == "1")
    s = q.state()
    check("(Line: 18)" in s["search"].split("|")[1], "the second place is line 18: " + s["search"])
    s = q.wait("the search list's lines measured", lambda s: ints(s, "searchxy")[2] == 1 and ints(s, "searchxy")[3] > 5)
    sx, sy, shown, row = ints(s, "searchxy")
    q.click(sx + 60, sy + row + row // 2)
    s = q.wait("the second place", lambda s: s["caret"].split()[0] == str(LOOP_LINE))
    q.shot("search-line")
    q.key("Up")
    s = q.wait("the first place", lambda s: s["caret"].split()[0] == "10")

    # soft breakpoints: the breakpoint writes the watches and the run goes on
    tx, ty = ints(s, "debugoptionstool")
    check(tx > 0, "the Debug Options button: " + s["debugoptionstool"])
    s = retry(q, "the debugging options", lambda: q.click(tx, ty),
              lambda s: s.get("debugdialog", "").startswith("Debugging options"))
    ctl = dialog_controls(s, "debugdialog")
    check(ctl[1453][2] == 1 and ctl[1446][2] == 1 and ctl[1451][2] == 0, "the defaults: " + s["debugdialog"])
    q.click(*ctl[1451][:2])
    q.click(*ctl[1459][:2])
    s = q.wait("soft and watches chosen", lambda s: dialog_controls(s, "debugdialog")[1451][2] == 1
               and dialog_controls(s, "debugdialog")[1459][2] == 1)
    q.shot("debug-options")
    q.key("Return")
    q.wait("the options applied", lambda s: s.get("debugdialog", "") == "")
    s = debug_key(q, "F5", "a debug run to its end",
                  lambda s: "runs:2" in s["run"] and s["run"].startswith("0 1 0") and "total=45" in s["outhead"],
                  timeout=30)
    check("Values of watches" in s["outhead"], "the watches written at the soft breakpoint: " + s["outhead"])
    check("total=21" in s["outhead"].replace(" ", ""), "the watch of the eighth pass: " + s["outhead"])
    q.shot("soft-breakpoint-run")

    # the editor font from the right-click menu's "Properties...": 14 points
    s = retry(q, "the editor's properties", lambda: properties_menu(q), lambda s: s.get("properties", "") != "")
    size = dict(p.split(":", 1) for p in s["properties"].split())
    x, y = [int(v) for v in size["size"].split(",")]
    q.click(x - 10, y)
    q.key("ctrl+a")
    q.type("14")
    q.key("Tab")
    q.wait("14 points typed", lambda s: "value:14" in s.get("properties", ""))
    q.shot("editor-properties")
    x, y = [int(v) for v in size["ok"].split(",")]
    q.click(x, y)
    s = q.wait("the editor in 14 points", lambda s: s.get("properties", "") == ""
               and s["editorfont"].split()[-2] == "14")
    q.shot("editor-font")

    # a run option: "Simplex" progress graphs off
    retry(q, "the run options", lambda: build_menu(q, "o"), lambda s: "Run options|" in s["dialogs"])
    q.focus("Run options")
    q.key("space")
    q.key("Return")
    s = q.wait("Simplex off", lambda s: "drawsimplex:0 " in s["runoptions"] and "Run options|" not in s["dialogs"])
    quit_cleanly(q, "first session")


# a keyword colour written into the settings record between the sessions
# (0x00BBGGRR, entry 1 of the editor's colours: the keyword class)
KEYWORD_COLOUR = (200, 0, 120)


def settings_record(config):
    """The settings file's bytes and where the 4496-byte record starts."""
    path = os.path.join(config, "Vantor Tarnel", "32bit")
    with open(path, "rb") as f:
        data = bytearray(f.read())
    name = b"PellarSettings"
    at = data.find(struct.pack("<I", len(name)) + name)
    check(at >= 0, "the settings record in " + path)
    start = at + 4 + len(name) + 8
    check(struct.unpack_from("<I", data, start - 4)[0] == 4496, "the record's size")
    return path, data, start


def change_keyword_colour(config):
    """The first session kept its editor's colours (the appearance flag set,
    the keyword's colour not 0); the keyword colour is then changed."""
    path, data, start = settings_record(config)
    flag, = struct.unpack_from("<i", data, start + 152)
    keyword, = struct.unpack_from("<I", data, start + 4 + 4)
    check(flag == 1 and keyword != 0, "the editor's colours kept at exit: flag %d, keyword %06x" % (flag, keyword))
    r, g, b = KEYWORD_COLOUR
    struct.pack_into("<I", data, start + 4 + 4, (b << 16) | (g << 8) | r)
    with open(path, "wb") as f:
        f.write(data)


def second_session(exe, artifacts, config, model, started):
    q = start(exe, artifacts, config, model, "restart", started)
    s = q.wait("the breakpoint back", lambda s: s.get("breakpoints", "") == "%d " % LOOP_LINE)
    check(s["conditions"] == "%d:i^7^=^Numeric comparison|" % LOOP_LINE, "its condition: " + s["conditions"])
    names = [p.split("=")[0] for p in s["watch"].split("|") if p]
    check(names == WATCHES, "the watch names back: %r" % names)
    check("drawsimplex:0 " in s["runoptions"], "the run option back: " + s["runoptions"])
    check(s["editorfont"].split()[-2] == "14", "the editor font back: " + s["editorfont"])
    r, g, b = KEYWORD_COLOUR
    check(s["editorcolours"].split()[1] == "%02x%02x%02x" % (b, g, r),
          "the kept keyword colour applied: " + s["editorcolours"])
    s = q.wait("a keyword drawn", lambda s: s.get("keyword", "") != "")
    kx, ky, kw, kh = rect(s, "keyword")[:4]
    png = q.shot("keyword-colour")
    check(any(near(c, KEYWORD_COLOUR, 40) for c in q.pixels(png, kx, ky, kw, kh)),
          "the first keyword drawn in the kept colour")
    tx, ty = [int(v) for v in s["watchtab"].split()]
    q.click(tx, ty)
    q.wait("the watch table shown", lambda s: s["infotab"] == "2")
    q.shot("restarted")
    # the soft breakpoints are still chosen: a debug run goes through
    s = debug_key(q, "F5", "a debug run to its end",
                  lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1 0") and "total=45" in s["outhead"],
                  timeout=30)
    quit_cleanly(q, "second session")


def build_list_help(exe, artifacts, config, work, started):
    """A compile error's line of the Build list: its right-click menu offers
    "Help on error E-N", which looks the key up in the documentation book."""
    path = os.path.join(work, "syn.vrl")
    with open(path, "w") as f:
        f.write(SYNTAX_MODEL)
    q = start(exe, artifacts, config, path, "helperror", started)
    s = debug_key(q, "F7", "the compile's errors", lambda s: ") : error " in s["build"])
    lines = s["build"].split("|")
    k = [i for i, t in enumerate(lines) if ") : error " in t][0]
    bx, by, bw, bh, row = ints(s, "buildxy")

    def menu():
        q.click(bx + 60, by + k * row + row // 2, button=3)
        q.key("Down", "Return")
    retry(q, "the documentation book", menu, lambda s: s["help"].startswith("documentation.htb 1 "))
    q.shot("help-on-error")
    quit_cleanly(q, "help on error")


def parameter_prefill(exe, source, artifacts, config, work, started):
    """After a run, the run options offer the loaded model's parameter names
    in an empty parameters text."""
    path = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), path)
    q = start(exe, artifacts, config, path, "prefill", started)
    s = run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"))
    check("parameters: " in s["runoptions"], "no parameters text yet: " + s["runoptions"])
    # the run handed the optimizer module the IDE's callback words
    check(s["runparams"].startswith("vltrns.trns_loadnames='true',vltrns.trns_cblog='0x")
          and "vltrns.trns_enumstorslak=1" in s["runparams"], "the run's parameters: " + s["runparams"])
    retry(q, "the run options", lambda: build_menu(q, "o"), lambda s: "Run options|" in s["dialogs"])
    q.shot("run-options-prefilled")
    q.focus("Run options")
    q.key("Return")
    q.wait("the model's parameter offered", lambda s: "parameters:OVERTIME= " in s["runoptions"]
           and "Run options|" not in s["dialogs"])
    quit_cleanly(q, "parameter prefill")


def mip_session(exe, source, artifacts, config, work, started):
    path = os.path.join(work, "facility.vrl")
    with open(path, "w") as f:
        f.write(model_text(source))
    command_line = command_line_optimum_later(exe, path)
    q = start(exe, artifacts, config, path, "mip", started)
    run_key(q, "the search with an incumbent", lambda s: s["run"].startswith("1 0") and ints(s, "tree")[0] > 150
            and ints(s, "mipchart")[1] > 0, timeout=120)

    s = retry(q, "the stop dialog", lambda: build_menu(q, "s"), lambda s: s.get("stopdialog", "") != "")
    ctl = {int(p.split(":")[0]): p.split(":")[1] for p in s["stopdialog"].split()[2:]}
    x, y = [int(v) for v in ctl[1460].split(",")]
    s = retry(q, "accept chosen", lambda: q.click(x, y), lambda s: s.get("stopdialog", "").startswith("1460 0"))
    q.shot("stop-accept")
    q.key("Return")
    s = q.wait("the model's end with the incumbent", lambda s: s["run"].startswith("0 1") and "optimum " in s["outtail"],
               timeout=120)
    m = re.search(r"optimum (\S+) nodes (\d+) status (\d+)", s["outtail"])
    check(m is not None, "the model printed its solution: " + s["outtail"])
    found, searched = float(m.group(1)), int(m.group(2))
    optimum, nodes = command_line()
    check(searched < nodes, "the search ended early: %d nodes of %d" % (searched, nodes))
    check(found >= optimum - 1e-6, "the incumbent %s is no better than the optimum %s" % (found, optimum))
    check("status:0" in s["run"], "the model went on to its end: " + s["run"])
    q.shot("accepted")
    quit_cleanly(q, "mip session")


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "rc.vrl")
    with open(model, "w") as f:
        f.write(MODEL)
    first_session(exe, artifacts, config, model, started)
    check(os.path.exists(os.path.join(work, "rc.bdg")), "the debugger file beside the model")
    change_keyword_colour(config)
    second_session(exe, artifacts, config, model, started)
    build_list_help(exe, artifacts, config, work, started)
    parameter_prefill(exe, source, artifacts, config, work, started)
    mip_session(exe, source, artifacts, config, work, started)


if __name__ == "__main__":
    main(body)
