"""The online documentation (command 32884): the navigation toolbar's "Go
to documentation website..." button starts the desktop's opener (a
stand-in xdg-open first on the PATH, recording its arguments) with the
documentation's address as its one argument."""
import json
import os
import stat
import time

from qen_driver import FRAME, Qen, check, main, quit_cleanly, scratch

STAND_IN = """#!/usr/bin/env python3
import json, os, sys
record = os.environ["QEN_OPEN_RECORD"]
n = len(os.listdir(record))
with open(os.path.join(record, "call%d.json" % n), "x") as f:
    json.dump(sys.argv[1:], f)
"""


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    bindir = os.path.join(work, "bin")
    record = os.path.join(work, "calls")
    for d in (bindir, record):
        os.makedirs(d)
    program = os.path.join(bindir, "xdg-open")
    with open(program, "w") as f:
        f.write(STAND_IN)
    os.chmod(program, stat.S_IRWXU)
    env = {"QEN_OPEN_RECORD": record, "PATH": bindir + ":" + os.environ["PATH"]}
    q = Qen(exe, artifacts, config, [], name="doc_website", extra_env=env)
    started.append(q)
    s = q.wait("the frame and its toolbar", lambda s: s["frame"].endswith(" 1") and "webtool" in s
               and int(s["webtool"].split()[2]) > 0)
    q.focus(FRAME, small=False)
    x, y, w, h = [int(v) for v in s["webtool"].split()]
    path = os.path.join(record, "call0.json")
    for _ in range(4):
        q.click(x + w // 2, y + h // 2)
        end = time.time() + 8
        while time.time() < end and not os.path.exists(path):
            time.sleep(0.2)
        if os.path.exists(path):
            break
    check(os.path.exists(path), "the opener was not started")
    time.sleep(0.3)
    with open(path) as f:
        args = json.load(f)
    check(args == ["https://www.vantortarnel.example/documentation/"], "the documentation's address: %r" % args)
    q.shot("opened")
    quit_cleanly(q, "doc_website")


if __name__ == "__main__":
    main(body)
