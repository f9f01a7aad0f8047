"""The find and the replace dialog show their labels whole: Ctrl+F and
Ctrl+H on a model each open a dialog none of whose texts is narrower than
its words ("Replace with:" was cut to "Replace" by the toolkit's fixed
label width); Escape closes each, qen ends with 0."""
import os
import shutil

from qen_driver import FRAME, check, main, Qen, quit_cleanly, scratch

DIALOGS = (("ctrl+f", "Find", ["Search for:"]),
           ("ctrl+h", "Replace", ["Search for:", "Replace with:"]))


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    q = Qen(exe, artifacts, config, [model], name="findlabels")
    started.append(q)
    q.wait("the model in an editor view", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1"))
    for key, title, labels in DIALOGS:
        q.focus(FRAME, small=False)
        q.key(key)
        s = q.wait("the %s dialog" % title, lambda s: s["find"] == "1" and s["dialogs"] == title + "|")
        texts = s["dialogtexts"].split("|")
        check(all(l in texts for l in labels), "the %s dialog's labels: %r" % (title, texts))
        s = q.wait("the %s dialog's texts whole" % title, lambda s: s["dialogcuts"] == "", timeout=10)
        q.shot(title.lower())
        q.press_until("^%s$" % title, "Escape", "the %s dialog closed" % title, lambda s: s["find"] == "0")
    quit_cleanly(q, "after the find dialogs")


if __name__ == "__main__":
    main(body)
