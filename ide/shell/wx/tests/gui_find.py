"""qen's find and replace with a regular expression on the transport model:
the dialog's "Regular expression" switch, find and find-next select the
matches Python's re finds, replace-all changes what Python's re.subn changes
(checked on the saved file); quitting ends with 0."""
import os
import re
import shutil

from qen_driver import FRAME, check, main, Qen, quit_cleanly, rect, scratch

FIND = "[A-Z][A-Z]+: array"
REPLACE_WHAT, REPLACE_WITH = r"(Aalen|Borken|Celle)", "Plant"


def switch_on(q, title):
    s = q.wait("the regular-expression switch", lambda s: s.get("findregex", "") != "")
    x, y, w, h, value = rect(s, "findregex")
    if value != "1":
        q.click(x + 8, y + h // 2)
        q.wait("the switch on", lambda s: s.get("findregex", "").endswith(" 1"))
    q.focus("^%s$" % title)
    x, y, w, h = rect(s, "findfield")[:4]
    q.click(x + w // 2, y + h // 2)
    q.key("ctrl+a")


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    with open(model, "rb") as f:
        original = f.read()
    text = original.decode("utf-8")
    matches = [m.group(0) for m in re.finditer(FIND, text)]
    check(len(matches) >= 2, "the model has matches of the pattern")
    replaced, count = re.subn(REPLACE_WHAT, lambda m: REPLACE_WITH, text)

    q = Qen(exe, artifacts, config, [model], name="find")
    started.append(q)
    q.wait("the model in an editor view", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1"))
    q.focus(FRAME, small=False)
    q.key("ctrl+Home")
    q.wait("caret at the start", lambda s: s["caret"] == "0 0")

    # find and find-next with the pattern
    q.key("ctrl+f")
    q.wait("the find dialog", lambda s: s["find"] == "1")
    switch_on(q, "Find")
    q.type(FIND)
    q.press_until("^Find$", "Return", "the first match selected", lambda s: s["seltext"] == matches[0])
    q.shot("find-regex")
    q.press_until("^Find$", "Return", "the next match selected", lambda s: s["seltext"] == matches[1])
    q.press_until("^Find$", "Escape", "the find dialog closed", lambda s: s["find"] == "0")

    # replace all: the switch stays on in the next dialog
    q.focus(FRAME, small=False)
    q.key("ctrl+h")
    s = q.wait("the replace dialog", lambda s: s["find"] == "1" and s.get("findregex", "").endswith(" 1"))
    switch_on(q, "Replace")
    q.type(REPLACE_WHAT)
    q.key("Tab")
    q.key("ctrl+a")
    q.type(REPLACE_WITH)
    q.shot("replace-regex")
    s = q.press_until("^Replace$", "alt+a", "replaced all",
                      lambda s: "%d replaced" % count in s["status"])
    q.shot("replaced")
    q.press_until("^Replace$", "Escape", "the replace dialog closed", lambda s: s["find"] == "0")

    q.focus(FRAME, small=False)
    q.key("ctrl+s")
    q.wait("saved", lambda s: s["modified"] == "0")
    with open(model, "rb") as f:
        saved = f.read().decode("utf-8")
    check(saved == replaced, "the saved model is what re.subn gives (%d replacements)" % count)
    quit_cleanly(q, "after find and replace")


if __name__ == "__main__":
    main(body)
