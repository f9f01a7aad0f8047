"""The documentation book's pages reached as a modeller reaches them: F1 on a
selected word opens the page of that word (the statement forall, the
solution function getdual, the optimizer module's parameter trns_verbose),
not merely an index entry that holds the word; "Help on error E-124" from a
failed compile's line of the Build list opens that message's page. Each
word is selected with the editor's Find dialog. The pages expected are
those of the book's own index next to the program (BUILD/docs)."""
import html
import os
import re
import zipfile

from gui_progress import ints
from gui_run_control import debug_key, retry
from qen_driver import FRAME, check, main, Qen, quit_cleanly, rect, scratch

MODEL = """model HelpPages
  uses "vltrns"
  declarations
    x: array(1..2) of mpvar
    Cap: linctr
  end-declarations
  setparam("trns_verbose", true)
  Cap := x(1) + x(2) <= 4
  forall(i in 1..2) x(i) <= 3
  maximize(x(1) + 2 * x(2))
  writeln(getdual(Cap))
end-model
"""
# a[1] is not how an array is indexed: E-124 on line 5
ERROR_MODEL = """model Brackets
  declarations
    a: array(1..3) of real
  end-declarations
  a[1] := 2
end-model
"""
# each word and the page it must open: its own entry, not the first entry
# that merely holds the word ("conditions in forall and sum")
WORDS = [("forall", "reference/statements.html#forall"),
         ("getdual", "reference/functions.html#getdual"),
         ("trns_verbose", "modules/vltrns.html#p-trns_verbose")]


def book_index(exe):
    book = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(exe))), "docs", "documentation.htb")
    hhk = zipfile.ZipFile(book).read("documentation.hhk").decode("utf-8")
    return {html.unescape(n): html.unescape(l) for n, l in
            re.findall(r'<param name="Name" value="([^"]*)"><param name="Local" value="([^"]*)">', hhk)}


def select_word(q, word):
    """Selects the word's first occurrence through Edit > Find."""
    q.focus(FRAME, small=False)
    q.key("ctrl+Home")
    q.wait("caret at the start", lambda s: s["caret"] == "0 0")
    q.key("ctrl+f")
    s = q.wait("the find dialog", lambda s: s["find"] == "1" and s.get("findfield", "") != "")
    q.focus("^Find$")
    x, y, w, h = rect(s, "findfield")[:4]
    q.click(x + w // 2, y + h // 2)
    q.key("ctrl+a")
    q.type(word)
    q.press_until("^Find$", "Return", "%r selected" % word, lambda s: s["seltext"] == word)
    q.press_until("^Find$", "Escape", "the find dialog closed", lambda s: s["find"] == "0")


def shows(page):
    return lambda s: s["help"].startswith("documentation.htb 1 ") and s["help"].endswith(page)


def body(exe, source, artifacts, started):
    index = book_index(exe)
    config, work = scratch(artifacts)
    model = os.path.join(work, "helppages.vrl")
    with open(model, "w") as f:
        f.write(MODEL)
    q = Qen(exe, artifacts, config, [model], name="words")
    started.append(q)
    q.wait("the model in an editor view", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1"))
    for word, page in WORDS:
        check(index.get(word) == page, "the book's index sends %r to %r, not %r" % (word, index.get(word), page))
        select_word(q, word)
        q.press_until(FRAME, "F1", "the page of %r (%s)" % (word, page), shows(page), small=False)
        q.shot("f1-" + word)
    quit_cleanly(q, "F1 on words")
    started.remove(q)

    # Help on error from the Build list of a failed compile
    path = os.path.join(work, "brackets.vrl")
    with open(path, "w") as f:
        f.write(ERROR_MODEL)
    config2 = os.path.join(artifacts, "config2")
    q = Qen(exe, artifacts, config2, [path], name="error")
    started.append(q)
    q.wait("the model in an editor", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1")
           and s.get("run", "").startswith("0 1"))
    s = debug_key(q, "F7", "the compile's error", lambda s: ") : error 124:" in s["build"])
    lines = s["build"].split("|")
    k = [i for i, t in enumerate(lines) if ") : error 124:" in t][0]
    bx, by, bw, bh, row = ints(s, "buildxy")
    page = "messages/E-124.html"
    check(index.get("E-124") == page, "the book's index sends E-124 to %r" % index.get("E-124"))

    def menu():
        q.focus(FRAME, small=False)
        q.click(bx + 60, by + k * row + row // 2, button=3)
        q.key("Down", "Return")
    retry(q, "the page of E-124 (%s)" % page, menu, shows(page))
    q.shot("help-on-error")
    quit_cleanly(q, "help on error")
    started.remove(q)


if __name__ == "__main__":
    main(body)
