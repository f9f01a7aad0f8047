"""Deployment on the screen: Deploy > Self Executing Model opens the dialog
on the model's name and folder, with the Linux64 box ticked and the other
platforms' boxes saying that their runner is not installed; Create (the
default button, Return) writes the executable, which runs the model with
its parameters as the vorla command does; Deploy > Deploy... opens the
options on the model; Save .BIM file... writes the model compiled with
debug information; with "All names stripped" and no keys in the signature
module's settings it writes the model unsigned and a warning box says so,
with a signing key and a recipient in them it writes the model signed and
encrypted, which vorla runs with those settings; C and Next show the C
program, Back the options again, Done. ends. Quitting ends with 0 and no
leak."""
import os
import shutil
import struct
import subprocess
import time

from qen_driver import FRAME, TIMEOUT, check, Failure, file_dialog_path, main, Qen, quit_cleanly, scratch, sh


def wait_window(q, name, present=True, timeout=TIMEOUT):
    end = time.time() + timeout
    while time.time() < end:
        if bool(q.windows(name)) == present:
            return
        time.sleep(0.2)
    q.shot("window-" + name.replace(" ", "-"))
    raise Failure("window %r %s" % (name, "never shown" if present else "still shown"))


CODE_TITLE = "Compile and run Vorla model from C"


def open_code_view(q):
    """From the deployment's options: the model's C radio, then Next >; the
    code view of the C program shown."""
    for attempt in range(4):
        q.focus("^Deployment$")
        q.key("alt+c")
        q.key("space")
        time.sleep(0.3)
        q.key("alt+e")
        try:
            wait_window(q, CODE_TITLE, timeout=TIMEOUT / 4)
            break
        except Failure:
            pass
    wait_window(q, CODE_TITLE, timeout=1)


def run(args):
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


def save_bim(q, work, name, shot):
    """Save .BIM file... of the options dialog into work/name."""
    saved = os.path.join(work, name)
    for attempt in range(4):
        q.focus("^Deployment$")
        q.key("alt+f")
        try:
            wait_window(q, "^Save .BIM file$", timeout=TIMEOUT / 4)
            break
        except Failure:
            pass
    wait_window(q, "^Save .BIM file$", timeout=1)
    # the name typed into the chooser's field, read back before Return and
    # typed over while the chooser stays (file_dialog_path)
    file_dialog_path(q, "Save .BIM file", name, label="save-bim" if shot else None)
    end = time.time() + TIMEOUT
    while time.time() < end and not os.path.exists(saved):
        time.sleep(0.2)
    check(os.path.exists(saved), "no compiled model %s" % saved)
    wait_window(q, "^Save .BIM file$", present=False)
    return saved


def header_flags(path):
    with open(path, "rb") as f:
        return struct.unpack("<16I", f.read(64))[14]


def make_keys(config, work):
    """A signing key and a recipient's key pair in work, named in the
    signature module's settings of the settings folder."""
    for k in ("signer", "reader"):
        pem, pub = os.path.join(work, k + ".pem"), os.path.join(work, k + ".pub")
        sh("openssl", "genrsa", "-out", pem, "2048")
        sh("openssl", "pkey", "-in", pem, "-pubout", "-out", pub)
    os.makedirs(os.path.join(config, "vorla"), exist_ok=True)
    with open(os.path.join(config, "vorla", "vlssl.conf"), "w") as f:
        f.write("sign_key = %s\ntrusted_keys = %s\nencrypt_keys = %s\ndecrypt_key = %s\n" % (
            os.path.join(work, "signer.pem"), os.path.join(work, "signer.pub"),
            os.path.join(work, "reader.pub"), os.path.join(work, "reader.pem")))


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
    saved = save_bim(q, work, "debugged.bim", True)
    with open(saved, "rb") as f:
        check(b"Compiled in QEN, debug version" in f.read(), "the compiled model has not the debug comment")

    # "All names stripped" without keys: saved unsigned, and a warning box
    # (a second window of the dialog's title) says so; Return closes it
    check(not os.path.exists(os.path.join(config, "vorla", "vlssl.conf")), "settings of vlssl already there")
    q.focus("^Deployment$")
    q.key("alt+s")
    unsigned = save_bim(q, work, "unsigned.bim", False)
    q.wait("the warning box", lambda s: len(q.windows("^Deployment$")) >= 2)
    time.sleep(0.5)
    q.shot("secured-unsigned-warning")
    q.key("Return")
    q.wait("the warning box closed", lambda s: len(q.windows("^Deployment$")) == 1)
    check(header_flags(unsigned) == 1, "the unsigned file has flags %d" % header_flags(unsigned))
    rc, out, err = run([vorla, unsigned])
    check(rc == 0 and out == ref, "vorla ran the unsigned file with %d: %r %s" % (rc, out, err))

    # with a signing key and a recipient: signed and encrypted, run by vorla
    # with those settings, refused by vorla without them
    make_keys(config, work)
    sealed = save_bim(q, work, "sealed.bim", False)
    check(header_flags(sealed) == 7, "the secured file has flags %d" % header_flags(sealed))
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    r = subprocess.run([vorla, sealed], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, env=env)
    check(r.returncode == 0 and r.stdout.decode() == ref,
          "vorla ran the secured file with %d: %s" % (r.returncode, r.stderr.decode(errors="replace")))
    env["XDG_CONFIG_HOME"] = os.path.join(work, "no-settings")
    r = subprocess.run([vorla, sealed], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, env=env)
    check(r.returncode == 4, "vorla without the key ended with %d" % r.returncode)

    # the model's C radio, then Next >: the code view of the C program
    code_title = CODE_TITLE
    open_code_view(q)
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
