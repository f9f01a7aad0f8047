"""The vorla command of the release tree stops a run that waits in a window
of vltad at the first SIGTERM: a model in a modal window, in its loop over
a modeless one, in a Save As chooser and in a popup menu is sent SIGTERM
once the window is shown; vorla must say that the run stops, end with the
status of a stopped run (5) within half a minute and leave no window.

Usage: gui_vorla_stop.py VORLA ARTIFACTS (on a virtual display)."""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "..", "ide", "shell", "wx", "tests"))
from qen_driver import prepare  # noqa: E402

STOPPED = 5  # vorla's status of a run that failed or was stopped
WAIT_SHOWN = 120  # the model compiled and its window mapped, on a loaded machine
WAIT_END = 30  # the run ends after the signal
WINDOWS_GO = 10  # an ended program's windows dropped by the display

FORM = """<?xml version="1.0"?>
<tad_head>
 <form name="main" title="Vorla stop" posx="40" posy="40" width="300" height="200">
  <object class="BUTTON" id="1" name="ok" caption="OK" posx="20" posy="20" width="100" height="30" state="3"/>
 </form>
</tad_head>
"""

# (case, title of the window to wait for, model body after the uses line)
CASES = [
    ("modal window", "^Vorla stop$",
     'w := TADloadresource("@FORM@")\nTADwindowopen(w)\nwriteln("after the window")\n'),
    ("modeless loop", "^Vorla stop$",
     'w := TADloadresource("@FORM@")\nTADwindowshow(w)\n'
     'while (true) do\n if TADwaitforevents then\n  TADhandleevents\n end-if\nend-do\n'),
    ("Save As chooser", "^Save As$",
     'writeln("chose \'", TADchoosefile(false, "Texts|*.txt", "@DIR@"), "\'")\n'),
    ("popup menu", None,
     'w := TADloadresource("@FORM@")\nTADwindowshow(w)\n'
     'writeln("menu \'", TADpopupmenu({"first", "second"}), "\'")\n'),
]


def shown(name):
    """The ids of the shown windows of that name (a search that fails reads as none)."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
    return r.stdout.decode().split()


def shown_count():
    return len(shown("."))


def run_case(vorla, work, artifacts, label, title, body):
    form = os.path.join(work, "stop.rsc")
    src = os.path.join(work, "stop_%s.vrl" % label.replace(" ", "_"))
    with open(src, "w") as f:
        f.write('model stop\nuses "vltad"\ndeclarations\n w: integer\nend-declarations\n' +
                body.replace("@FORM@", form).replace("@DIR@", work) + "end-model\n")
    before = shown_count()
    err_path = os.path.join(artifacts, label.replace(" ", "_") + ".err")
    with open(err_path, "wb") as err:
        proc = subprocess.Popen([vorla, src], cwd=work, stdout=subprocess.PIPE, stderr=err)
    try:
        end = time.time() + WAIT_SHOWN
        # a popup menu has no name: it shows as one more window after the form's
        want = (lambda: shown(title)) if title else (lambda: shown("^Vorla stop$") and shown_count() > before + 1)
        while not want():
            if proc.poll() is not None or time.time() > end:
                return "%s: no window shown (vorla ended with %s)" % (label, proc.poll())
            time.sleep(0.2)
        time.sleep(1)
        subprocess.run(["import", "-window", "root", os.path.join(artifacts, label.replace(" ", "_") + ".png")])
        proc.send_signal(signal.SIGTERM)
        try:
            out, _ = proc.communicate(timeout=WAIT_END)
        except subprocess.TimeoutExpired:
            subprocess.run(["import", "-window", "root",
                            os.path.join(artifacts, label.replace(" ", "_") + "-still.png")])
            return "%s: vorla runs on %d s after SIGTERM" % (label, WAIT_END)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    with open(err_path, encoding="utf-8", errors="replace") as f:
        err = f.read()
    if "the run stops" not in err:
        return "%s: no stop message: %s" % (label, err[-2000:])
    if proc.returncode != STOPPED:
        return "%s: status %d, not %d: %s" % (label, proc.returncode, STOPPED, err[-2000:])
    if "after the window" in out.decode():
        return "%s: the model went on after the stop" % label
    # the display drops an ended program's windows once it has read the end
    # of its connection, a moment later on a loaded machine
    end = time.time() + WINDOWS_GO
    while shown_count() > before:
        if time.time() > end:
            return "%s: a window stays %d s after vorla ended" % (label, WINDOWS_GO)
        time.sleep(0.2)
    return None


def main():
    vorla, artifacts = sys.argv[1], sys.argv[2]
    prepare(artifacts)
    work = os.path.join(artifacts, "work")
    os.makedirs(work)
    with open(os.path.join(work, "stop.rsc"), "w") as f:
        f.write(FORM)
    failures = [f for f in (run_case(vorla, work, artifacts, *c) for c in CASES) if f]
    if failures:
        print("FAILED:\n" + "\n".join(failures))
        sys.exit(1)
    print("passed; screenshots in", artifacts)


main()
