"""Clicks and keys while another program holds the clipboard and answers late.

A program on the display owns the clipboard and answers each request
three seconds late. Paste is disabled while the clipboard is empty and enabled once
the owner holds its text; the IDE must still take every click and key in order: the
navigation toolbar's search box takes its word and finds it in the model
editor, text typed into the editor lands there, and Paste pastes the
owner's text. After a run, the right-click menu of an entity's text view
opens at once and takes its key: "&Find..." opens the find window; so does
the menu of the deployment's code view, opened by its key (Shift+F10)."""
import os
import shutil
import subprocess
import sys
import time

from gui_deploy import CODE_TITLE, open_code_view
from gui_text_view import open_text_view, text_page
from qen_driver import FRAME, check, Failure, main, Qen, quit_cleanly, rect, run_key, scratch

CLIPBOARD_TEXT = "pasted_word"
DELAY_MS = 3000


def start_owner():
    here = os.path.dirname(os.path.abspath(__file__))
    owner = subprocess.Popen([sys.executable, os.path.join(here, "slow_clipboard.py"), str(DELAY_MS),
                              CLIPBOARD_TEXT], stdout=subprocess.PIPE, text=True)
    line = owner.stdout.readline().strip()
    check(line == "owner", "the slow clipboard owner holds the clipboard (%r)" % line)
    return owner


def menu_before_owner(q, whose):
    q.wait(whose + " menu open before the clipboard's owner answers",
           lambda s: s["textmenus"] == "1", timeout=DELAY_MS / 1000 - 1)


def text_view_menu(q):
    """The text view's right-click menu opens at once (it does not ask the
    clipboard, whose owner answers late, whether Paste can be offered) and
    takes its key: "f" opens the find window."""
    run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
            and "Least total cost: " in s["outhead"], timeout=120)
    s = text_page(q, open_text_view(q, "....Supply", "1 1 Supply"))
    x, y, w, h = [int(v) for v in s["textrect"].split()]
    q.click(x + w // 3, y + h // 2, button=3)
    try:
        menu_before_owner(q, "the text view's")
    finally:
        q.shot("text-view-menu")
    q.key("f")
    q.wait("the text view's find window", lambda s: s["textfind"].startswith("1 "), timeout=10)
    q.shot("text-view-find")
    q.focus("^Find$")
    q.key("Escape")
    q.wait("the find window closed", lambda s: s["textfind"].startswith("0 "))
    q.press_until("^Supply$", "Escape", "the text view closed", lambda s: s["textview"].startswith("0 "))


def code_view_menu(q):
    """Deploy > Deploy..., C and Next: the code view's menu by its key."""
    q.menu_until_window(("alt+d", "d"), "^Deployment$")
    code_title = CODE_TITLE
    open_code_view(q)
    q.focus(code_title)
    q.key("shift+F10")
    try:
        menu_before_owner(q, "the code view's")
    finally:
        q.shot("code-view-menu")
    q.key("Escape")
    q.wait("the code view's menu closed", lambda s: s["textmenus"] == "0")
    q.focus(code_title)
    q.key("Escape")
    q.wait("the deployment closed", lambda s: not q.windows("^Deployment$") and not q.windows(code_title))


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
        text_view_menu(q)
        code_view_menu(q)
        quit_cleanly(q, "after the clicks and keys")
    finally:
        owner.kill()
        owner.wait()


if __name__ == "__main__":
    main(body)
