"""Resume after Pause hides the text and table view: an array of the
transport model is shown in it after a run ("Show value of"), then the
facility MIP runs, Pause on the execution toolbar holds it with the view
still open, and Pause again resumes the search and hides the view."""
import os
import shutil

from gui_editor_menu import ARRAY_LINE, line_y, menu_items
from gui_first_minutes import open_file
from gui_progress import ints, model_text
from qen_driver import Qen, check, main, quit_cleanly, run_key, scratch


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    transport = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), transport)
    facility = os.path.join(work, "facility.vrl")
    with open(facility, "w") as f:
        f.write(model_text(source))
    q = Qen(exe, artifacts, config, [transport], name="resume")
    started.append(q)
    s = q.wait("the model in an editor", lambda s: s["docs"] == "1" and s.get("margin", "") != ""
               and s.get("run", "").startswith("0 1"))
    run_key(q, "the transport run", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"))
    mx, y = line_y(q.state(), ARRAY_LINE)
    items = menu_items(q, mx + 50, y, "the menu after the run")
    check(items[0] == "Show value of CAPACITY", "the menu's first item: %r" % items)
    q.key("Down", "Return")
    q.wait("the text and table view", lambda s: s.get("textview", "").startswith("1 "))

    open_file(q, facility)
    run_key(q, "the search running", lambda s: s["run"].startswith("1 0") and ints(s, "tree")[0] > 50, timeout=120)
    px, py = ints(q.state(), "pausetool")
    check(px >= 0, "the Pause button was found")
    q.click(px, py)
    s = q.wait("the run paused", lambda s: s["run"].split()[3] == "1", timeout=20)
    q.shot("paused")
    check(s.get("textview", "").startswith("1 "), "the view is open while paused: %r" % s.get("textview"))
    q.click(px, py)
    s = q.wait("the run resumed", lambda s: s["run"].split()[3] == "0", timeout=20)
    s = q.wait("the view hidden", lambda s: s.get("textview", "").startswith("0 "), timeout=10)
    q.shot("resumed")
    quit_cleanly(q, "after the resume")


if __name__ == "__main__":
    main(body)
