"""Clicks and keys while another program holds the clipboard and answers late.

A program on the display owns the clipboard and answers each request a
second late. Paste is disabled while the clipboard is empty and enabled once
the owner holds its text; the IDE must still take every click and key in order: the
navigation toolbar's search box takes its word and finds it in the model
editor, text typed into the editor lands there, and Paste pastes the
owner's text."""
import os
import shutil
import subprocess
import sys
import time

from qen_driver import FRAME, check, main, Qen, quit_cleanly, rect, scratch

CLIPBOARD_TEXT = "pasted_word"
DELAY_MS = 1000


def start_owner():
    here = os.path.dirname(os.path.abspath(__file__))
    owner = subprocess.Popen([sys.executable, os.path.join(here, "slow_clipboard.py"), str(DELAY_MS),
                              CLIPBOARD_TEXT], stdout=subprocess.PIPE, text=True)
    line = owner.stdout.readline().strip()
    check(line == "owner", "the slow clipboard owner holds the clipboard (%r)" % line)
    return owner


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    q = Qen(exe, artifacts, config, [model], name="clipboard")
    started.append(q)
    s = q.wait("the model in an editor view", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1"))
    lines = int(s["lines"])
    # nothing on the clipboard yet: Paste is disabled; the owner's text enables it
    q.wait("Paste disabled on an empty clipboard", lambda s: s.get("pastetool") == "0")
    owner = start_owner()
    try:
        q.wait("Paste enabled by the owner's text", lambda s: s.get("pastetool") == "1", timeout=20)

        # the editor clicked, then the search box: the word goes to the box
        for word in ("PLANTS", "Supply"):
            ex, ey, ew, eh = rect(q.state(), "editor")[:4]
            q.focus(FRAME, small=False)
            q.click(ex + ew // 2, ey + 20)
            x, y, w, h = rect(q.state(), "searchbox")[:4]
            q.click(x + w // 2, y + h // 2)
            q.key("ctrl+a")
            q.type(word)
            q.key("Return")
            s = q.wait("the search box's word found in the editor",
                       lambda s: s["seltext"].lower() == word.lower(), timeout=20)
            check(s["searchbox"].split(" ", 4)[4] == word and s["modified"] == "0",
                  "the search box holds %r and the model is unchanged: box=%r modified=%s"
                  % (word, s["searchbox"], s["modified"]))
        q.shot("search-box")

        # typing into the editor lands there, in order
        ex, ey, ew, eh = rect(q.state(), "editor")[:4]
        q.click(ex + ew // 2, ey + 20)
        q.key("ctrl+End")
        q.type("! typed")
        s = q.wait("the typed comment in the editor", lambda s: s["modified"] == "1"
                   and int(s["lines"]) == lines and s["curline"].endswith("! typed"), timeout=20)

        # Paste pastes the owner's text
        q.key("ctrl+v")
        s = q.wait("the owner's text pasted", lambda s: s["curline"].endswith("! typed" + CLIPBOARD_TEXT),
                   timeout=20)
        q.shot("pasted")
        q.key("ctrl+s")
        q.wait("the model saved", lambda s: s["modified"] == "0")
        with open(model, encoding="utf-8") as f:
            check(f.read().rstrip().endswith("! typed" + CLIPBOARD_TEXT), "the saved model ends with the pasted text")
        quit_cleanly(q, "after the clicks and keys")
    finally:
        owner.kill()
        owner.wait()


if __name__ == "__main__":
    main(body)
