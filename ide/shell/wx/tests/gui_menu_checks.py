"""A menu opened right after a command shows the state the command left:
View > Line Numbers toggled from the menu and the View menu opened again at
once (the keys in one go, as a quick user gives them) shows the check the
numbers have, every time, both ways round. Quitting ends with 0."""
import os

from gui_run import start
from qen_driver import FRAME, Failure, main, quit_cleanly, scratch


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "checks.vrl")
    with open(model, "w") as f:
        f.write("model Checks\n  writeln(1)\nend-model\n")
    q = start(exe, artifacts, config, model, "menu_checks", started)
    q.wait("the numbers shown", lambda s: s.get("linenumbers") == "1")
    for round in range(8):
        before = q.state()["linenumbers"]
        q.focus(FRAME, small=False)
        # Line Numbers from the View menu, then the View menu again
        q.key("alt+v", "l", "alt+v")
        try:
            s = q.wait("the View menu open after the toggle",
                       lambda s: s.get("linenumbers") != before and s.get("linenumbersmenu") is not None
                       and s["linenumbersmenu"] == s["linenumbers"], timeout=6)
        except Failure:
            s = q.state()
            q.shot("stale-%d" % round)
            raise Failure("round %d: Line Numbers checked %s while the numbers show %s (before the toggle: %s)"
                          % (round, s.get("linenumbersmenu"), s.get("linenumbers"), before))
        q.key("Escape")
        q.wait("the menu closed", lambda s: s.get("linenumbersmenu") is not None)
    q.shot("last")
    quit_cleanly(q, "qen after the menu checks")


if __name__ == "__main__":
    main(body)
