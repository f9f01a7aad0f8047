"""Help > About with a module search path longer than the About box's
buffer (511 characters): the path is shown cut to the directories that fit,
not left empty, in lines no wider than the box's picture, each broken after
a separator (no name cut), and the box keeps its width."""
import os

from qen_driver import FRAME, Qen, check, main, quit_cleanly, scratch

LABEL = "Vorla DSO path is: "


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    # longer than the About box's 512 bytes, within what the catalogue reads (1024)
    dirs = []
    while len(":".join(dirs)) <= 600:
        d = os.path.join(work, ("modules-%d-" % len(dirs)) + "d" * 40)
        os.makedirs(d)
        dirs.append(d)
    path = ":".join(dirs)
    check(511 < len(path) < 1000, "the path's length: %d" % len(path))
    q = Qen(exe, artifacts, config, [], name="about", extra_env={"VORLA_DSO": path})
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1") and s["box"] == "")
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("alt+h")
        q.key("a")
        try:
            s = q.wait("the About box", lambda s: LABEL in s["dialogtexts"], timeout=10)
            break
        except Exception:
            if q.proc.poll() is not None:
                raise
            q.key("Escape")
    else:
        s = q.wait("the About box", lambda s: LABEL in s["dialogtexts"], timeout=2)
    q.shot("about")
    label = [t for t in s["dialogtexts"].split("|") if t.startswith(LABEL)][0]
    lines = label.split("\\n")
    check(len(lines) > 1 and all(l[-1:] in ("/", ":", " ") for l in lines[:-1]),
          "the path in lines broken after separators: %r" % lines)
    check(LABEL not in s["dialogcuts"], "the path's label is not cut: %r" % s["dialogcuts"])
    width = int([t for t in s["dialogsizes"].split("|") if t.startswith("About")][0].split(":")[1].split(",")[0])
    check(width <= 640, "the About box keeps its width: %d pixels" % width)
    shown = "".join(lines)[len(LABEL):]
    check(shown != "", "the long module path is shown empty")
    check(len(shown) <= 511 and path.startswith(shown.rstrip(":")),
          "the path shown is the long path's beginning: %r" % shown)
    check(shown.rstrip(":").split(":")[0] == dirs[0], "whole directories shown: %r" % shown)
    q.press_until("^About", "Escape", "the About box closed", lambda s: LABEL not in s["dialogtexts"])
    quit_cleanly(q, "after the About box")


if __name__ == "__main__":
    main(body)
