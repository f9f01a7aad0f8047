"""File > Send by Email: the mail composer (a stand-in xdg-email first on
the PATH, recording the arguments it was started with and the attachment's
text) gets the subject and the attachment as arguments of their own. A
saved model is attached as its file; after an edit not yet saved, a copy of
the editor's text is attached, written into a folder of its own under
TMPDIR, and the model's own file is unchanged."""
import json
import os
import shutil
import stat
import time

from gui_run import start
from qen_driver import FRAME, check, main, quit_cleanly, scratch

STAND_IN = """#!/usr/bin/env python3
import json, os, sys
record = os.environ["QEN_MAIL_RECORD"]
args = sys.argv[1:]
text = ""
if "--attach" in args:
    with open(args[args.index("--attach") + 1]) as f:
        text = f.read()
n = len(os.listdir(record))
with open(os.path.join(record, "call%d.json" % n), "x") as f:
    json.dump({"args": args, "text": text}, f)
"""


def send_until_called(q, record, n):
    """File > Send by Email until the stand-in's n-th call is recorded (a key
    lost on a loaded display is pressed again)."""
    path = os.path.join(record, "call%d.json" % n)
    for _ in range(4):
        q.focus(FRAME, small=False)
        q.key("alt+f")
        q.key("e")
        end = time.time() + 10
        while time.time() < end:
            if os.path.exists(path):
                time.sleep(0.3)   # written whole by then
                with open(path) as f:
                    return json.load(f)
            time.sleep(0.2)
        q.key("Escape")
    check(False, "the mail composer was not started (call %d)" % n)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    bindir = os.path.join(work, "bin")
    record = os.path.join(work, "calls")
    tmp = os.path.join(work, "tmp")
    for d in (bindir, record, tmp):
        os.makedirs(d)
    program = os.path.join(bindir, "xdg-email")
    with open(program, "w") as f:
        f.write(STAND_IN)
    os.chmod(program, stat.S_IRWXU)
    # a model whose name holds a blank and a semicolon: one argument all the same
    model = os.path.join(work, "my model; x.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    original = open(model).read()
    os.environ["QEN_MAIL_RECORD"] = record
    os.environ["PATH"] = bindir + ":" + os.environ["PATH"]
    os.environ["TMPDIR"] = tmp
    q = start(exe, artifacts, config, model, "send_mail", started)

    call = send_until_called(q, record, 0)
    check(call["args"] == ["--subject", "my model; x.vrl", "--attach", model],
          "the saved model attached as its file: %r" % call["args"])
    check(call["text"] == original, "the attachment is the model's text")
    q.shot("sent-saved")

    # an edit not saved: a copy of the editor's text goes
    q.focus(FRAME, small=False)
    q.key("ctrl+Home")
    q.type("!edited\n")
    q.wait("the edit", lambda s: s.get("modified") == "1")
    call = send_until_called(q, record, 1)
    args = call["args"]
    check(len(args) == 4 and args[:3] == ["--subject", "my model; x.vrl", "--attach"],
          "the copy attached: %r" % args)
    copy = args[3]
    check(copy.startswith(tmp + "/qen-mail-") and copy.endswith("/my model; x.vrl"),
          "the copy lies in a folder of its own under TMPDIR: " + copy)
    check(call["text"].startswith("!edited\n") and call["text"][len("!edited\n"):] == original,
          "the copy holds the editor's text: %r" % call["text"][:40])
    check(open(model).read() == original, "the model's own file is unchanged")
    q.shot("sent-copy")
    for _ in range(20):
        if q.state().get("modified") == "0":
            break
        q.focus(FRAME, small=False)
        q.key("ctrl+z")
        time.sleep(0.3)
    q.wait("the edit undone", lambda s: s.get("modified") == "0")
    quit_cleanly(q, "send_mail")


if __name__ == "__main__":
    main(body)
