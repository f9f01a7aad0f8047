"""Deploy's candidate when no document is active: a matrix file opened as a
document and given to Optimizer > Optimize matrix file... (the dialog
cancelled), then closed; Deploy > Deploy... offers that matrix file (the
matrix programs), not "(no file selected)". In a new session with no
document and no matrix command it offers none."""
import os
import shutil

from qen_driver import FRAME, Failure, Qen, check, main, quit_cleanly, scratch

AFIRO = "/usr/share/coin/Data/Sample/afiro.mps"
MATRIX_DIALOG = "^Optimize a matrix from a file$"


def deploy_candidate(q):
    """Deploy > Deploy...: the candidate the options dialog shows; the dialog closed."""
    for _ in range(4):
        q.focus(FRAME, small=False)
        q.key("alt+d")
        q.key("d")
        try:
            s = q.wait("the deployment options", lambda s: "deploydialog" in s, timeout=10)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
            q.key("Escape")
    else:
        s = q.wait("the deployment options", lambda s: "deploydialog" in s, timeout=1)
    q.shot("deploy-options")
    q.press_until("^Deployment$", "Escape", "the deployment options closed", lambda s: "deploydialog" not in s)
    return s["deploydialog"]


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    matrix = os.path.join(work, "afiro.mps")
    shutil.copy(AFIRO, matrix)
    q = Qen(exe, artifacts, config, [matrix], name="candidate")
    started.append(q)
    q.wait("the matrix in an editor", lambda s: s["docs"] == "1" and s.get("active") == matrix)

    q.menu_until_window(["alt+o", "m"], MATRIX_DIALOG)
    q.shot("matrix-dialog")
    q.press_until(MATRIX_DIALOG, "Escape", "the matrix dialog closed",
                  lambda s: "Optimize a matrix from a file|" not in s["dialogs"])

    q.focus(FRAME, small=False)
    q.key("alt+f")
    q.key("c")
    q.wait("no document", lambda s: s["docs"] == "0")
    candidate = deploy_candidate(q)
    check(candidate == matrix, "the last matrix file offered for deployment: " + candidate)
    quit_cleanly(q, "first session")

    q = Qen(exe, artifacts, config, [], name="fresh")
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    candidate = deploy_candidate(q)
    check(candidate == "(no file selected)", "nothing offered in a new session: " + candidate)
    quit_cleanly(q, "second session")


if __name__ == "__main__":
    main(body)
