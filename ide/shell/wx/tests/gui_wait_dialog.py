"""The wait dialog of long work: a matrix optimised from the Optimizer menu
with "Write solution to formatted ASCII file" writes its ".prt" and its
summary under the frame's wait dialog ("Writing solution to file...", then
"Writing solution summary to screen..."). Each dialog is reported once it is
painted, with the screen under it kept at that moment: a small window
without caption, centred on the screen, its text dark on the light
field."""
import os
import shutil

from gui_matrix_run import AFIRO, optimise_with_print
from qen_driver import Qen, check, main, quit_cleanly, rect, scratch

TEXTS = ["Writing solution to file...", "Writing solution summary to screen..."]


def shown(s):
    """(text, x, y, w, h, picture) of each wait dialog reported."""
    out = []
    for entry in s.get("waitshown", "").split("|"):
        if not entry:
            continue
        text, _, rest = entry.rpartition("@")
        x, y, w, h, png = rest.split(",", 4)
        out.append((text, int(x), int(y), int(w), int(h), png))
    return out


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    mps = os.path.join(work, "afiro.mps")
    shutil.copy(AFIRO, mps)
    q = Qen(exe, artifacts, config, [], name="wait")
    started.append(q)
    s = q.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    check(s.get("waitshown") == "", "no wait dialog before the work: " + s.get("waitshown", ""))
    optimise_with_print(q, mps)
    s = q.wait("both wait dialogs shown", lambda s: len(shown(s)) >= 2, timeout=60)
    waits = shown(s)
    check([w[0] for w in waits] == TEXTS, "the print's, then the summary's wait dialog: %s" % waits)
    fx, fy, fw, fh = rect(s, "frame")[:4]
    for text, x, y, w, h, png in waits:
        # centred on the screen (the virtual display is 1600 x 1000), no caption
        check(abs(x + w // 2 - 800) <= 2 and abs(y + h // 2 - 500) <= 2, "%s centred: %d %d %d %d" % (text, x, y, w, h))
        check(250 <= w <= 600 and 40 <= h <= 120, "%s a small window: %d x %d" % (text, w, h))
        check(os.path.exists(png), "the screen under the dialog kept: " + png)
        shutil.copy(png, os.path.join(artifacts, "wait-%s.png" % text.split()[2].strip(".")))
        px = q.pixels(png, 0, 0, w, h)
        dark = [p for p in px if max(p) < 90]
        light = [p for p in px if min(p) > 200]
        # the text drawn (dark pixels in the middle band) on the dialog's light field
        middle = q.pixels(png, w // 4, h // 3, w // 2, h // 3)
        check(len(light) > len(px) // 2, "%s: the dialog's light field on the screen" % text)
        check(len([p for p in middle if max(p) < 90]) >= 20 and dark, "%s: its text painted" % text)
    s = q.wait("the print open", lambda s: s.get("active") == os.path.join(work, "afiro.prt"), timeout=60)
    check("dialogs=" in "dialogs=" + s.get("dialogs", "") and s.get("matrix", "").endswith(" 0"),
          "the run over: " + s.get("matrix", ""))
    q.shot("after")
    quit_cleanly(q, "qen after the wait dialogs")


if __name__ == "__main__":
    main(body)
