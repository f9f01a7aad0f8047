"""A model opened by a relative command-line path (`qen m/rel.vrl`).

The document gets its full path; its run reads the data file beside it;
after another model's compile moved the current directory to that model's
folder, Ctrl+S still saves the first model where it is."""
import os

from gui_first_minutes import DATA_MODEL, activate, compile_with, open_file
from qen_driver import FRAME, Qen, check, main, quit_cleanly, run_key, scratch

OTHER = """model Elsewhere
  writeln("elsewhere")
end-model
"""


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    os.makedirs(os.path.join(work, "m"))
    os.makedirs(os.path.join(work, "other"))
    rel = os.path.join(work, "m", "rel.vrl")
    with open(rel, "w") as f:
        f.write(DATA_MODEL)
    with open(os.path.join(work, "m", "data.txt"), "w") as f:
        f.write("v: 42\n")
    other = os.path.join(work, "other", "elsewhere.vrl")
    with open(other, "w") as f:
        f.write(OTHER)

    q = Qen(os.path.abspath(exe), artifacts, config, ["m/rel.vrl"], name="session", cwd=work)
    started.append(q)
    s = q.wait("the model in an editor", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1")
               and s.get("run", "").startswith("0 1"))
    s = run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"))
    q.shot("run")
    check("status:0" in s["run"] and "v is 42" in s["outhead"],
          "the data file beside the model was not read: %s / %s" % (s["run"], s["outhead"]))
    check(s["active"] == rel, "the document's path made full: %r" % s["active"])

    # another folder's compile moves the current directory there
    open_file(q, other)
    compile_with(q, "F7", "the other model compiled")
    activate(q, rel)
    q.focus(FRAME, small=False)
    q.key("ctrl+End")
    q.type("! saved")
    q.wait("modified", lambda s: s["modified"] == "1")
    q.key("ctrl+s")
    s = q.wait("saved", lambda s: s["modified"] == "0" or s["box"] != "", timeout=20)
    q.shot("saved")
    check(s["box"] == "" and s["modified"] == "0", "Ctrl+S after the other compile: box %r" % s["box"])
    with open(rel) as f:
        check(f.read() == DATA_MODEL + "! saved", "the model saved where it is")
    check(not os.path.exists(os.path.join(work, "other", "m")), "a file written below the other folder")
    quit_cleanly(q, "session")


if __name__ == "__main__":
    main(body)
