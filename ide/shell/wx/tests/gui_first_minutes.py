"""What a new user meets in his first minutes, on the program he runs.

qen is started on the shipped transport model five times in a row, each
start with the settings (window layout, recent files) the start before
saved; each compiles it (F7), runs it (Ctrl+F5) with its output in the run
pane, and quits with status 0. Then, in one session: a run started on
another run-pane tab keeps the Output/Input tab; running a model asks
before saving another modified document; a model reads a data file beside
it whatever folder qen was started in; View > Line Numbers is checked
while the numbers show; the status bar names the run's state and the
procedure at the caret; a document does not close while a model runs, and
exiting then asks first; the frame's accelerators (F6, Ctrl+F7,
Ctrl+Alt+Down, Ctrl+1) do their commands; and no Gtk-CRITICAL line is
logged."""
import os
import shutil
import time

from qen_driver import FRAME, check, Failure, file_dialog_path, main, Qen, quit_cleanly, run_key, scratch

STARTS = int(os.environ.get("QEN_STARTS", "5"))

DATA_MODEL = """model Rel
  declarations
    v: integer
  end-declarations
  initializations from "data.txt"
    v
  end-initializations
  writeln("v is ", v)
end-model
"""

PROC_MODEL = """model Proc
  procedure greet
    writeln("hello")
  end-procedure

  greet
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


def start(exe, artifacts, config, models, name, started):
    q = Qen(exe, artifacts, config, models, name=name)
    started.append(q)
    q.wait("the models in editors", lambda s: s["docs"] == str(len(models)) and s.get("run", "").startswith("0 1"))
    return q


def open_file(q, path, more=1, field_key=True):
    """File > Open with the path typed into its chooser ("Open"; typed again
    while the chooser stays shown, file_dialog_path). A document already
    open comes to the front (more=0). field_key=False: the chooser's key
    for its name field is left out, as a loaded display can lose it."""
    docs = int(q.state()["docs"])
    for _ in range(4):
        if q.windows("^Open$"):
            break
        q.focus(FRAME, small=False)
        q.key("alt+f")
        q.key("o")
        if q.appears("^Open$", timeout=1):
            break
    file_dialog_path(q, "Open", path, field_key=field_key)
    return q.wait("%s opened" % path, lambda s: int(s["docs"]) == docs + more and s["active"] == path)


def compile_with(q, key, what):
    """The compile key, pressed again only when the build list did not change."""
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key(key)
        try:
            return q.wait(what, lambda s: "compiled successfully" in s["build"], timeout=15)
        except Failure:
            if q.proc.poll() is not None:
                raise
    return q.wait(what, lambda s: "compiled successfully" in s["build"], timeout=1)


def transport_ran(s):
    return "runs:1" in s["run"] and s["run"].startswith("0 1") and "Least total cost: 3280" in s["outhead"]


def starts_in_a_row(exe, source, artifacts, config, model, started):
    for i in range(1, STARTS + 1):
        q = start(exe, artifacts, config, [model], "start%d" % i, started)
        if i > 1:
            check(os.listdir(config), "start %d: no saved settings" % i)
        compile_with(q, "F7", "start %d: the compile's message" % i)
        if i == 1:
            # the compile alone fills the Model Explorer from the compiled model
            # (its parameters; the data comes with a run)
            names = lambda s: [e.split("@")[0].lstrip(".") for e in s.get("entitytree", "").split("|")]
            s = q.wait("the entities after the compile", lambda s: "OVERTIME" in names(s))
            check(names(s)[0] == "  (transport.vrl)", "the compiled model's tree: " + s["entitytree"][:300])
            q.shot("compiled-entities")
        s = run_key(q, "start %d: the run's end" % i, transport_ran)
        check("status:0" in s["run"], "start %d: the run failed: %s" % (i, s["run"]))
        check("Gtk-CRITICAL" not in q.log_text(), "start %d: Gtk-CRITICAL lines at start:\n%s" % (i, q.log_text()[-3000:]))
        q.shot("run")
        quit_cleanly(q, "start %d" % i)


def tab_xy(s, name):
    for part in s["runtabsxy"].split("|"):
        if part.startswith(name + ":"):
            x, y = part[len(name) + 1:].split(",")
            return int(x), int(y)
    return -1, -1


def activate(q, path):
    """Brings the open document of that path to the front (File > Open of it)."""
    if q.state().get("active") != path:
        open_file(q, path, more=0)


def output_tab_stays(q):
    """A run started with the Stats tab selected keeps the Output/Input tab."""
    # the run pane lays its tabs out again after a run: awaited, as below
    s = q.wait("the Stats tab on the screen", lambda s: tab_xy(s, "Stats")[0] >= 0)
    x, y = tab_xy(s, "Stats")
    q.click(x, y)
    q.wait("the Stats tab selected", lambda s: s["runtab"] == "Stats")
    run_key(q, "the run from the Stats tab", lambda s: "runs:2" in s["run"] and s["run"].startswith("0 1"))
    s = q.wait("the tabs laid out", lambda s: tab_xy(s, "Output/Input")[0] >= 0, timeout=10)
    q.shot("output-tab-kept")
    x, y = tab_xy(s, "Output/Input")
    q.click(x, y)
    q.wait("the output shown again", lambda s: s["runtab"] == "Output/Input")


def other_documents_asked(q, transport, other, original):
    """A modified other document is asked about before a run, never saved
    quietly; Cancel ends the compile, and the run does not start."""
    activate(q, other)
    q.focus(FRAME, small=False)
    q.key("ctrl+End")
    q.type("! an edit")
    q.wait("the other document modified", lambda s: s["modified"] == "1")
    activate(q, transport)
    runs = q.state()["run"].split("runs:")[1].split()[0]
    q.focus(FRAME, small=False)
    q.key("ctrl+F5")
    s = q.wait("the question about the other document", lambda s: s["box"] != "")
    check(s["box"] == 'Save document "%s" ?' % other, "the question: %r" % s["box"])
    q.shot("save-other-asked")
    q.press_until(FRAME, "Escape", "answered Cancel", lambda s: s["box"] == "", small=True)
    time.sleep(1)
    s = q.state()
    check("runs:%s " % runs in s["run"] and s["run"].startswith("0 1"), "a run after Cancel: " + s["run"])
    with open(other) as f:
        check(f.read() == original, "the other document was saved without asking")
    # the edit taken back, so that later runs have nothing to ask about
    activate(q, other)
    for _ in range(40):
        if q.state()["modified"] == "0":
            break
        q.focus(FRAME, small=False)
        q.key("ctrl+z")
    q.wait("the edit undone", lambda s: s["modified"] == "0", timeout=5)


def data_beside_the_model(q, rel):
    activate(q, rel)
    s = run_key(q, "the data model's run", lambda s: "runs:3" in s["run"] and s["run"].startswith("0 1"))
    check("status:0" in s["run"] and "v is 42" in s["outhead"],
          "the data file beside the model was not read: %s / %s" % (s["run"], s["outhead"]))


def line_numbers_menu(q):
    """View > Line Numbers: checked while the numbers show, both ways round."""
    for want in (1, 0, 1):
        q.focus(FRAME, small=False)
        q.key("alt+v")
        # the open menu updates its check; a loaded display may take a while
        try:
            s = q.wait("the View menu's check", lambda s: s.get("linenumbersmenu") is not None and
                       int(s["linenumbersmenu"]) == int(s["linenumbers"]))
        except Failure:
            s = q.state()
            raise Failure("Line Numbers checked %s while the numbers show %s" %
                          (s.get("linenumbersmenu"), s.get("linenumbers")))
        q.shot("view-menu-%d" % want)
        q.key("Escape")
        if want != int(s["linenumbers"]):
            q.focus(FRAME, small=False)
            q.key("alt+v")
            q.key("l")
            q.wait("the numbers toggled", lambda s, w=want: int(s["linenumbers"]) == w)


def procedure_pane(q, proc):
    activate(q, proc)
    compile_with(q, "ctrl+F7", "Ctrl+F7 compiles")
    q.focus(FRAME, small=False)
    q.key("ctrl+Home")
    q.key("Down", "Down")
    s = q.wait("the procedure at the caret", lambda s: "procedure greet" in s["status"].split("|")[1])
    q.key("ctrl+End")
    q.wait("no procedure at the end", lambda s: s["status"].split("|")[1].strip() == "")
    # Ctrl+Alt+Down: the next line of the same indentation (the procedure's end)
    q.key("ctrl+Home", "Down")
    q.wait("on the procedure's first line", lambda s: s["caret"].split()[0] == "1")
    q.key("ctrl+alt+Down")
    q.wait("Ctrl+Alt+Down to the same indentation", lambda s: s["caret"].split()[0] == "3")


def during_a_run(q, endless):
    activate(q, endless)
    q.focus(FRAME, small=False)
    q.key("F6")
    q.wait("F6 runs; the status bar says so",
           lambda s: s["run"].startswith("1") and "|Vorla running|" in s["status"], timeout=60)
    q.shot("running")
    # a model executing greys the wizards
    q.wait("the Wizards tool greyed while the model runs", lambda s: s.get("wizardtool") == "0")
    # a document does not close while the model runs
    q.key("alt+f")
    q.key("c")
    s = q.wait("the refusal", lambda s: s["box"] != "")
    check(s["box"] == "Cannot close a file before execution stops.", "the refusal: %r" % s["box"])
    q.shot("close-refused")
    q.press_until(FRAME, "Return", "the refusal closed", lambda s: s["box"] == "", small=True)
    check(q.state()["docs"] == "4", "a document closed during the run")
    # exiting asks; Cancel keeps the run and the frame
    q.focus(FRAME, small=False)
    q.key("alt+f")
    q.key("x")
    s = q.wait("the exit question", lambda s: s["box"] != "")
    check(s["box"] == "Execution is in progress. Are you sure you want to exit?", "the exit question: %r" % s["box"])
    q.shot("exit-asked")
    q.press_until(FRAME, "Escape", "Cancel", lambda s: s["box"] == "", small=True)
    check(q.state()["run"].startswith("1"), "Cancel stopped the run")


def exit_during_run(q):
    q.focus(FRAME, small=False)
    q.key("alt+f")
    q.key("x")
    q.wait("the exit question again", lambda s: s["box"] != "")
    q.key("Return")
    rc = q.exit_status()
    check(rc == 0, "exit during a run: status %d\n%s" % (rc, q.log_text()[-3000:]))


def wizard_key(exe, artifacts, config, started):
    """Ctrl+1 with no document open: the model wizard's first step."""
    q = start(exe, artifacts, config, [], "wizard-key", started)
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("ctrl+1")
        try:
            q.wait("the model wizard", lambda s: "Vorla assistant" in s["dialogs"], timeout=10)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    q.shot("wizard")
    q.kill()


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    transport = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), transport)
    starts_in_a_row(exe, source, artifacts, config, transport, started)

    models = {}
    for name, text in (("rel.vrl", DATA_MODEL), ("proc.vrl", PROC_MODEL), ("endless.vrl", ENDLESS_MODEL)):
        models[name] = os.path.join(work, name)
        with open(models[name], "w") as f:
            f.write(text)
    with open(os.path.join(work, "data.txt"), "w") as f:
        f.write("v: 42\n")
    q = start(exe, artifacts, config, [transport], "session", started)
    for name in ("proc.vrl", "rel.vrl", "endless.vrl"):
        open_file(q, models[name])
    activate(q, transport)
    run_key(q, "the first run", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"))
    output_tab_stays(q)
    other_documents_asked(q, transport, models["proc.vrl"], PROC_MODEL)
    data_beside_the_model(q, models["rel.vrl"])
    line_numbers_menu(q)
    procedure_pane(q, models["proc.vrl"])
    during_a_run(q, models["endless.vrl"])
    exit_during_run(q)
    wizard_key(exe, artifacts, config, started)


if __name__ == "__main__":
    main(body)
