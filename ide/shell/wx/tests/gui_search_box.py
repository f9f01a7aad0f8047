"""Edit > Find and the navigation toolbar's search box on the transport model.

A word found with the Find dialog goes to the top of "Most recent entities".
Enter in the search box selects the next occurrence in the model editor and
leaves the box its text and the focus; Escape there is swallowed (text and
focus stay). After the run pane's output was clicked, the search box finds
in the output instead; after the model editor was used again, in the
editor."""
import os
import shutil
import time

from qen_driver import FRAME, check, main, Qen, quit_cleanly, rect, run_key, scratch

FOUND = "Supply"
IN_OUTPUT = "Shipments"     # the output's third line


def search_box(q, text):
    """Clicks into the search box, types the text and presses Enter."""
    x, y, w, h = rect(q.state(), "searchbox")[:4]
    q.focus(FRAME, small=False)
    q.click(x + w // 2, y + h // 2)
    q.wait("the search box focused", lambda s: s["searchboxfocus"] == "1", timeout=10)
    q.key("ctrl+a")
    q.type(text)
    q.key("Return")


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    q = Qen(exe, artifacts, config, [model], name="search")
    started.append(q)
    q.wait("the model in an editor view", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1")
           and s.get("run", "").startswith("0 1"))

    # Edit > Find: the word found becomes the first recent entity
    q.focus(FRAME, small=False)
    q.key("ctrl+Home")
    q.key("ctrl+f")
    q.wait("the find dialog", lambda s: s["find"] == "1")
    q.focus("^Find$")
    q.key("ctrl+a")
    q.type(FOUND)
    q.press_until("^Find$", "Return", "the word found", lambda s: s["seltext"] == FOUND)
    q.press_until("^Find$", "Escape", "the find dialog closed", lambda s: s["find"] == "0")
    s = q.wait("the recent entities", lambda s: s["recententities"] != "")
    q.shot("found")
    check(s["recententities"].split("|")[0].split(":")[0] == FOUND,
          "Find put the word at the top of the recent entities: %r" % s["recententities"])

    # the search box: the editor's next occurrence, the box keeps text and focus
    q.focus(FRAME, small=False)
    q.key("ctrl+Home")
    search_box(q, "PLANTS")
    # the editor's find ignores case: the comment's "plants" comes first
    s = q.wait("the occurrence selected", lambda s: s["seltext"].lower() == "plants")
    time.sleep(0.5)
    s = q.state()
    q.shot("search-box")
    check(s["searchboxfocus"] == "1" and s["searchbox"].split(" ", 4)[4] == "PLANTS",
          "the search box keeps its text and the focus: focus=%s box=%r" % (s["searchboxfocus"], s["searchbox"]))
    q.key("Escape")
    time.sleep(0.5)
    s = q.state()
    check(s["searchboxfocus"] == "1" and s["searchbox"].split(" ", 4)[4] == "PLANTS" and s["box"] == "",
          "Escape in the search box: focus=%s box=%r" % (s["searchboxfocus"], s["searchbox"]))

    # after a click into the run pane's output, the search box finds there
    s = run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1")
                and "Least total cost" in s["outhead"] and IN_OUTPUT in s["outhead"])
    # the caret put into the first line: the output's find goes forward from it
    ox, oy, ow, oh, lh = [int(v) for v in s["output"].split()[:5]]
    q.click(ox + 40, oy + lh // 2)
    search_box(q, IN_OUTPUT)
    s = q.wait("the output's occurrence selected", lambda s: s["outputsel"] == IN_OUTPUT)
    q.shot("search-output")
    check(s["seltext"] != IN_OUTPUT, "the editor searched instead of the output")

    # the model editor used again: the search box finds in the editor
    ex, ey, ew, eh = rect(s, "editor")[:4]
    q.click(ex + ew // 2, ey + 20)
    search_box(q, "Supply")
    q.wait("the editor's occurrence selected", lambda s: s["seltext"].lower() == "supply")
    quit_cleanly(q, "after the searches")


if __name__ == "__main__":
    main(body)
