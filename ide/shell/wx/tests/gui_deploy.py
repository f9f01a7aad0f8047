"""Deployment on the screen: Deploy > Self Executing Model opens the dialog
on the model's name and folder, with the Linux64 box ticked and the other
platforms' boxes saying that their runner is not installed; Create (the
default button, Return) writes the executable, which runs the model with
its parameters as the vorla command does; Deploy > Deploy... opens the
options on the model; Save .BIM file... writes the model compiled with
debug information; C and Next show the C program, Back the options
again, Done. ends. Quitting ends with 0 and no leak."""
import os
import shutil
import subprocess
import time

from qen_driver import FRAME, TIMEOUT, check, Failure, main, Qen, quit_cleanly, scratch, sh


def wait_window(q, name, present=True, timeout=TIMEOUT):
    end = time.time() + timeout
    while time.time() < end:
        if bool(q.windows(name)) == present:
            return
        time.sleep(0.2)
    q.shot("window-" + name.replace(" ", "-"))
    raise Failure("window %r %s" % (name, "never shown" if present else "still shown"))


def run(args):
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "loan.vrl")
    shutil.copy(os.path.join(source, "examples", "loan.vrl"), model)
    q = Qen(exe, artifacts, config, [model], name="deploy")
    started.append(q)
    q.wait("the model in an editor view", lambda s: s["docs"] == "1")

    title = "Create Self-Running Vorla Model"
    for attempt in range(4):
        q.focus(FRAME, small=False)
        q.key("alt+d")
        q.key("x")
        try:
            wait_window(q, title, timeout=TIMEOUT / 4)
            break
        except Failure:
            q.key("Escape")
    wait_window(q, title, timeout=1)
    time.sleep(0.8)
    q.shot("selfrun-dialog")

    target = os.path.join(work, "loan_linux64")
    for attempt in range(4):
        q.focus(title)
        q.key("Return")
        end = time.time() + TIMEOUT / 4
        while time.time() < end and not os.path.exists(target):
            time.sleep(0.2)
        if os.path.exists(target):
            break
    check(os.path.exists(target), "no executable %s" % target)
    time.sleep(0.8)
    q.shot("selfrun-created")
    vorla = os.path.join(os.path.dirname(exe), "vorla")
    rc, out, err = run([target])
    check(rc == 0, "the executable ended with %d: %s" % (rc, err))
    rrc, ref, rerr = run([vorla, model])
    check(rrc == 0, "vorla ended with %d: %s" % (rrc, rerr))
    check(out == ref, "the executable printed %r, vorla %r" % (out, ref))
    q.focus(title)
    q.key("Escape")
    wait_window(q, title, present=False)

    for attempt in range(4):
        q.focus(FRAME, small=False)
        q.key("alt+d")
        q.key("d")
        try:
            wait_window(q, "Deployment", timeout=TIMEOUT / 4)
            break
        except Failure:
            q.key("Escape")
    wait_window(q, "Deployment", timeout=1)
    time.sleep(0.8)
    q.shot("deploy-options")

    # "Save .BIM file..." with debug information (ticked at opening) into a
    # file of another name
    saved = os.path.join(work, "debugged.bim")
    for attempt in range(4):
        q.focus("^Deployment$")
        q.key("alt+f")
        try:
            wait_window(q, "^Save .BIM file$", timeout=TIMEOUT / 4)
            break
        except Failure:
            pass
    wait_window(q, "^Save .BIM file$", timeout=1)
    time.sleep(0.5)
    # a loaded display may lose the name typed as the chooser appears, or
    # give Return to the chooser's completion: while the chooser is still
    # shown and nothing is written, the name is typed over and confirmed again
    for attempt in range(4):
        if os.path.exists(saved) or (attempt > 0 and not q.windows("^Save .BIM file$")):
            break
        q.focus("^Save .BIM file$")
        q.key("ctrl+a")
        q.type("debugged.bim")
        if attempt == 0:
            q.shot("save-bim")
        q.key("Return")
        end = time.time() + TIMEOUT / 4
        while time.time() < end and not os.path.exists(saved):
            time.sleep(0.2)
    check(os.path.exists(saved), "no compiled model %s" % saved)
    with open(saved, "rb") as f:
        check(b"Compiled in QEN, debug version" in f.read(), "the compiled model has not the debug comment")
    wait_window(q, "^Save .BIM file$", present=False)

    # the model's C radio, then Next >: the code view of the C program
    code_title = "Compile and run Vorla model from C"
    for attempt in range(4):
        q.focus("^Deployment$")
        q.key("alt+c")
        q.key("space")
        time.sleep(0.3)
        q.key("alt+e")
        try:
            wait_window(q, code_title, timeout=TIMEOUT / 4)
            break
        except Failure:
            pass
    wait_window(q, code_title, timeout=1)
    time.sleep(0.8)
    png = q.shot("deploy-code-view")
    # "< Back" shows the options again with C still ticked; "Done." ends the wizard
    q.focus(code_title)
    q.key("alt+b")
    wait_window(q, code_title, present=False)
    wait_window(q, "^Deployment$")
    for attempt in range(4):
        q.focus("^Deployment$")
        q.key("alt+e")
        try:
            wait_window(q, code_title, timeout=TIMEOUT / 4)
            break
        except Failure:
            pass
    wait_window(q, code_title, timeout=1)
    q.focus(code_title)
    q.key("Escape")
    wait_window(q, code_title, present=False)
    wait_window(q, "^Deployment$", present=False)
    check("Assert" not in q.log_text(), "a toolkit assertion:\n" + q.log_text()[-3000:])
    quit_cleanly(q, "deploy")


main(body)
