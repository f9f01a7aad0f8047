"""The module wizard saves its work in progress on OK only: a constant added
and left with Escape, and a Reset answered Yes and left with Escape, leave
the saved work as OK saved it (the description in memory keeps the changes
while qen runs); the next start of qen shows what OK saved."""
import os
import time

from gui_wizards import click_ctl, ctl, set_text
from qen_driver import FRAME, Failure, Qen, check, main, quit_cleanly, scratch

WIZARD = "^Module wizard$"


def saved_bytes(config):
    try:
        with open(os.path.join(config, "Vantor Tarnel", "32bit"), "rb") as f:
            return f.read()
    except OSError:
        return b""


def open_wizard(q):
    for attempt in range(3):
        q.focus(FRAME, small=False)
        q.key("alt+z")
        q.key("n")
        try:
            s = q.wait("the module wizard", lambda s: "Module wizard|" in s["dialogs"] and
                       "ctl.mod.tree" in s, timeout=15)
            q.focus(WIZARD)
            return s
        except Failure:
            if attempt == 2 or q.proc.poll() is not None:
                raise
            q.key("Escape")


def add_constant(q, name, value, tree):
    set_text(q, "mod.cname", name)
    set_text(q, "mod.cvalue", value)
    click_ctl(q, "mod.addconst")
    q.wait("the constant %s in the tree" % name, lambda s: ctl(s, "mod.tree")[4] == str(tree))


def leave_with_escape(q):
    for attempt in range(3):
        q.focus(WIZARD)
        q.key("Escape")
        try:
            return q.wait("the module wizard closed", lambda s: "Module wizard|" not in s["dialogs"],
                          timeout=10)
        except Failure:
            if attempt == 2:
                raise


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    q = Qen(exe, artifacts, config, [], name="first")
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))

    # OK saves
    open_wizard(q)
    set_text(q, "mod.name", "escmod")
    add_constant(q, "KEPT_K", "1", 5)
    click_ctl(q, "mod.ok")
    q.wait("the module wizard closed", lambda s: "Module wizard|" not in s["dialogs"])
    after_ok = saved_bytes(config)
    check(b"KEPT_K" in after_ok, "OK saved the work in progress")

    # a constant added, then Escape: nothing saved, the memory keeps it
    open_wizard(q)
    add_constant(q, "ESC_K", "2", 6)
    q.shot("before-escape")
    leave_with_escape(q)
    time.sleep(1.0)
    check(saved_bytes(config) == after_ok, "Escape saved the work in progress")
    s = open_wizard(q)
    check(ctl(s, "mod.tree")[4] == "6", "the description in memory keeps the constant: %s" % s["ctl.mod.tree"])

    # Reset, Yes, then Escape: the saved work stays
    click_ctl(q, "mod.reset")
    q.wait("the reset question", lambda s: s["box"].startswith("Are you sure you want to reset"))
    time.sleep(0.5)
    q.key("Return")
    q.wait("the tree emptied", lambda s: ctl(s, "mod.tree")[4] == "4")
    leave_with_escape(q)
    time.sleep(1.0)
    check(saved_bytes(config) == after_ok, "Reset then Escape changed the saved work in progress")
    quit_cleanly(q, "after Escape")

    # the next start shows what OK saved
    q2 = Qen(exe, artifacts, config, [], name="restart")
    started.append(q2)
    q2.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    s = open_wizard(q2)
    q2.shot("restored")
    check(ctl(s, "mod.tree")[4] == "5", "the saved work restored (KEPT_K only): %s" % s["ctl.mod.tree"])
    check(ctl(s, "mod.name")[4] == "escmod", "the name restored: %s" % s["ctl.mod.name"])
    leave_with_escape(q2)
    quit_cleanly(q2, "after the restart")


if __name__ == "__main__":
    main(body)
