"""Deploy > Deploy... with no document open offers the matrix file optimised
last (Optimizer > Optimize matrix file... on a copy of afiro), and
"(no file selected)" before any."""
import os
import shutil

from gui_matrix_run import AFIRO, DIALOG
from qen_driver import FRAME, Failure, Qen, check, main, quit_cleanly, rect, scratch

FILE_TEXT = 1181   # the deploy dialog's static text of the file


def deploy_file(q, what):
    """Deploy > Deploy...: the file it offers; the dialog then cancelled."""
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("alt+d")
        q.key("d")
        try:
            s = q.wait(what, lambda s: "Deployment|" in s["dialogs"], timeout=10)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
            q.key("Escape")
    else:
        s = q.wait(what, lambda s: "Deployment|" in s["dialogs"], timeout=2)
    q.shot("deploy")
    texts = s["dialogtexts"].split("|")
    q.press_until("^Deployment$", "Escape", "the deploy dialog closed", lambda s: "Deployment|" not in s["dialogs"])
    return texts


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    mps = os.path.join(work, "afiro.mps")
    shutil.copy(AFIRO, mps)
    q = Qen(exe, artifacts, config, [], name="deploy")
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1") and s["docs"] == "0")
    texts = deploy_file(q, "the deploy dialog before a matrix run")
    check("(no file selected)" in texts, "no file before a matrix run: %r" % texts)

    q.menu_until_window(["alt+o", "m"], DIALOG)
    s = q.wait("the matrix dialog", lambda s: s.get("mxfile", "") != "")
    fx, fy, fw, fh = rect(s, "mxfile")[:4]
    q.click(fx + fw // 2, fy + fh // 2)
    q.key("ctrl+a")
    q.type(mps)
    q.key("Return")
    q.wait("the matrix optimised", lambda s: s.get("mxfile", "") == "" and s["matrix"].split()[0] != "0"
           and s["matrix"].endswith(" 0"), timeout=60)
    s = q.state()
    if s["docs"] != "0":
        raise Failure("a document opened with the matrix run: %s" % s.get("active"))
    texts = deploy_file(q, "the deploy dialog after the matrix run")
    check(mps in texts, "the last matrix file offered: %r" % texts)
    quit_cleanly(q, "after deploying")


if __name__ == "__main__":
    main(body)
