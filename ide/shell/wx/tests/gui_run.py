"""Running models from qen: the run key compiles and runs the transport model
and the run pane shows its output; a model with a run-time error shows the
error line in the error style (red, its margin mark) and a click on it puts
the editor on that line; a model with a syntax error lists it in the build
list and a double click there puts the caret on its line; Stop while a model
waits for console input hands its read the line "11" and ends the run;
closing qen while a model runs stops it and ends cleanly. Source files stay as they were."""
import os
import shutil
import time

from qen_driver import FRAME, check, Failure, main, near, Qen, quit_cleanly, run_key, scratch, sh

FRAME = "^Tarnel-QEN"
RED = (255, 0, 0)

ERROR_MODEL = """model Err
  declarations
    A: array(1..3) of integer
    i: integer
  end-declarations
  writeln("before the error")
  i := 5
  A(i) := 1
  writeln("after")
end-model
"""

SYNTAX_MODEL = """model Syn
  declarations
    x: integer
  end-declarations
  x := 1 +
  writeln(x
end-model
"""

ASK_MODEL = """model Ask
  declarations
    s: string
  end-declarations
  writeln("name?")
  readln(s)
  writeln("got ", s, ".")
end-model
"""

ENDLESS_MODEL = """model Endless
  declarations
    i: integer
  end-declarations
  writeln("running")
  repeat
    i := i + 1
  until i < 0
end-model
"""


def lines_of(s, key):
    """The output lines of a state entry as (style, marker, text)."""
    out = []
    for part in s[key].split("|")[:-1]:
        style, marker, text = part.split(":", 2)
        out.append((int(style), int(marker), text))
    return out


def start(exe, artifacts, config, model, name, started):
    q = Qen(exe, artifacts, config, [model], name=name)
    started.append(q)
    q.wait("the model in an editor", lambda s: s["docs"] == "1" and s["active"] == model
           and s["frame"].endswith(" 1") and s.get("run", "").startswith("0 1"))
    q.focus(FRAME, small=False)
    return q


def shot_until(q, label, rectangle, colour, least, tol=90, timeout=20):
    """Screenshots until at least `least` pixels of the rectangle are near the
    colour (the pane repaints when the toolkit gets to it)."""
    end = time.time() + timeout
    while True:
        png = q.shot(label)
        hits = sum(1 for c in q.pixels(png, *rectangle) if near(c, colour, tol))
        if hits >= least or time.time() > end:
            return png, hits
        time.sleep(0.5)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    models = {}
    for name, text in (("transport.vrl", None), ("err.vrl", ERROR_MODEL), ("syn.vrl", SYNTAX_MODEL),
                       ("ask.vrl", ASK_MODEL), ("endless.vrl", ENDLESS_MODEL)):
        path = os.path.join(work, name)
        if text is None:
            shutil.copy(os.path.join(source, "examples", name), path)
        else:
            with open(path, "w") as f:
                f.write(text)
        with open(path, "rb") as f:
            models[path] = f.read()

    # the shipped model: its output in the run pane, the optimizer's tabs
    transport = os.path.join(work, "transport.vrl")
    q = start(exe, artifacts, config, transport, "transport", started)
    s = run_key(q, "the transport run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and "Least total cost: " in s["outhead"])
    out = lines_of(s, "outhead")
    check(out[0] == (0, 0, "Least total cost: 3280"), "first output line %r" % (out[0],))
    check(any(t == "  Aalen   -> South    220" for _, _, t in out), "a shipment line in %r" % out)
    check("status:0" in s["run"], "the run succeeded: " + s["run"])
    check(s["runtabs"] == "Output/Input|Stats|Matrix|Solutions|Objective|MIP search|BB tree|User graph|IIS|",
          "the tabs of a run with the optimizer module: " + s["runtabs"])
    check("Module(s) in use: vltrns version" in s["build"], "the modules in the build list: " + s["build"])
    ox, oy, ow, oh, lh = [int(v) for v in s["output"].split()[:5]]
    png, dark = shot_until(q, "transport-output", (ox + 12, oy, min(ow - 12, 300), lh), (0, 0, 0), 20)
    check(dark >= 20, "the first output line is drawn in black: %d dark pixels" % dark)
    # the run options open from the Build menu and Cancel closes them
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("alt+b")
        q.key("o")
        try:
            q.wait("the run options", lambda s: "Run options|" in s["dialogs"], timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    q.shot("run-options")
    for _ in range(3):
        wins = q.windows("Run options")
        if wins:
            sh("xdotool", "windowfocus", "--sync", wins[-1], check=False)
        q.key("Escape")
        try:
            q.wait("the run options closed", lambda s: "Run options|" not in s["dialogs"], timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    quit_cleanly(q, "transport")

    # a run-time error: red, marked, and a click on it shows the line
    err = os.path.join(work, "err.vrl")
    q = start(exe, artifacts, config, err, "error", started)
    s = run_key(q, "the error run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and "Error located at line 8" in s["outhead"])
    out = lines_of(s, "outhead")
    check(out[0] == (0, 0, "before the error"), "model output first: %r" % (out,))
    errs = [i for i, (st, mk, t) in enumerate(out) if t.startswith("Vorla: Error located at line 8 of `")]
    check(errs, "the error line in %r" % (out,))
    i = errs[0]
    check(out[i][0] == 1 and out[i][1] == 0x02, "the error line has style 1 and marker 0x02: %r" % (out[i],))
    check("status:0" not in s["run"], "the run failed: " + s["run"])
    ox, oy, ow, oh, lh, first = [int(v) for v in s["output"].split()[:6]]
    y = oy + (i - first) * lh
    png, red = shot_until(q, "error-styles", (ox + 12, y, min(ow - 12, 300), lh), RED, 20, tol=80)
    check(red >= 20, "the error line is drawn red: %d red pixels at y %d" % (red, y))
    q.click(ox + 60, y + lh // 2)
    s = q.wait("the editor on line 8", lambda s: s["caret"].split()[0] == "7" and s["seltext"] == "  A(i) := 1")
    q.shot("error-jump")
    quit_cleanly(q, "error")

    # a syntax error: the build list, and a double click goes to its line
    syn = os.path.join(work, "syn.vrl")
    q = start(exe, artifacts, config, syn, "syntax", started)
    s = run_key(q, "the compiler's message in the build list",
                lambda s: "(Line:   6, Col:  12) : error 120:" in s["build"] and s["run"].startswith("0 1"))
    check("runs:0" in s["run"], "nothing ran: " + s["run"])
    q.focus(FRAME, small=False)
    q.key("ctrl+Home")
    q.wait("the caret at the start", lambda s: s["caret"] == "0 0")
    lines = s["build"].split("|")
    row = [k for k, t in enumerate(lines) if "error 120" in t][0]
    s = None
    for _ in range(3):
        # a click that a busy machine delivered elsewhere may have changed
        # the info pane's tab: show the Build list, then take its place anew
        now = q.state()
        if now.get("infotab") != "0":
            tx, ty = [int(v) for v in now["infotabsxy"].split()[:2]]
            q.click(tx, ty)
            now = q.wait("the Build tab", lambda s: s["infotab"] == "0", timeout=8)
        bx, by, bw, bh, item = [int(v) for v in now["buildxy"].split()]
        check(item > 0, "the build list's line height")
        y = by + row * item + item // 2
        q.click(bx + 80, y)
        sh("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        try:
            s = q.wait("the caret on line 6", lambda s: s["caret"].split()[0] == "5", timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    check(s is not None, "a double click on the message moves the caret")
    q.shot("syntax-build-list")
    check(s["curline"].startswith("  writeln(x"), "the caret's line %r" % s["curline"])
    quit_cleanly(q, "syntax")

    # console input: the line opens when the model reads, Enter hands it over
    ask = os.path.join(work, "ask.vrl")
    q = start(exe, artifacts, config, ask, "console", started)
    s = run_key(q, "the model waiting for input", lambda s: s["input"] == "1" and "name?" in s["outhead"])
    check(s["run"].startswith("1 0"), "the model runs while it waits: " + s["run"])
    ix, iy = [int(v) for v in s["inputxy"].split()]
    q.click(ix + 20, iy + 8)
    q.type("hello")
    q.key("Return")
    s = q.wait("the line echoed and read", lambda s: "got hello." in s["outhead"] and s["run"].startswith("0 1"))
    out = lines_of(s, "outhead")
    check((2, 0x04, "hello") in out, "the typed line echoed in style 2 with its marker: %r" % (out,))
    check(s["input"] == "0", "the input is closed again")
    echo = [k for k, l in enumerate(out) if l == (2, 0x04, "hello")][0]
    ox, oy, ow, oh, lh, first = [int(v) for v in s["output"].split()[:6]]
    png, blue = shot_until(q, "console-input", (ox + 12, oy + (echo - first) * lh, 80, lh), (0, 0, 255), 10, tol=80)
    check(blue >= 10, "the echo is drawn blue: %d blue pixels" % blue)
    quit_cleanly(q, "console")

    # Stop while the model waits for console input: the stop dialog's "Ask
    # Vorla/Optimizer to stop" hands the model's read the line "11", the run
    # ends interrupted before the model goes on, and the input closes
    q = start(exe, artifacts, config, ask, "console-stop", started)
    s = run_key(q, "the model waiting for input", lambda s: s["input"] == "1" and "name?" in s["outhead"])
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("alt+b")
        q.key("s")
        try:
            s = q.wait("the stop dialog", lambda s: s.get("stopdialog", "") != "", timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    check(s["stopdialog"].startswith("1461 "), "\"Ask Vorla/Optimizer to stop\" offered: " + s["stopdialog"])
    q.shot("console-stop-dialog")
    q.key("Return")
    s = q.wait("the run stopped", lambda s: s["run"].startswith("0 1") and s.get("stopdialog", "") == ""
               and "QEN: Execution interrupted" in s["outtail"])
    q.shot("console-stopped")
    check(s["consoleread"] == "11\\n", "the model's read got the stop's line: %r" % s["consoleread"])
    check("got " not in s["outhead"] + s["outtail"], "the model did not go on: " + s["outtail"])
    check(s["input"] == "0", "the input is closed after the stop")
    quit_cleanly(q, "console-stop")

    # closing qen while a model runs asks first; OK stops it and ends cleanly
    endless = os.path.join(work, "endless.vrl")
    q = start(exe, artifacts, config, endless, "close-running", started)
    s = run_key(q, "the endless model running", lambda s: s["run"].startswith("1 0") and "running" in s["outhead"])
    q.shot("running")
    q.focus(FRAME, small=False)
    q.key("alt+f")
    q.key("x")
    s = q.wait("the exit question", lambda s: s["box"] != "")
    check(s["box"] == "Execution is in progress. Are you sure you want to exit?", "the exit question: %r" % s["box"])
    q.key("Return")
    rc = q.exit_status()
    log = q.log_text()
    check(rc == 0, "closing while running: exit status %d\n%s" % (rc, log[-4000:]))
    check("runtime error:" not in log, "closing while running: a sanitizer report:\n%s" % log[-4000:])

    for path, data in models.items():
        with open(path, "rb") as f:
            check(f.read() == data, "the source %s was changed" % path)


if __name__ == "__main__":
    main(body)
