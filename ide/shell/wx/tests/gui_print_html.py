"""Printing and the HTML export of the transport model: File > Print opens
the toolkit's print dialog, whose "Print to File" writes a PDF of the
model's text (read back with pdftotext); File > Save As HTML writes a page
that Python's html.parser reads, with the keywords in the editor's blue and
the comments in its green; File > Print Setup shows the page set-up; Save
As offers the IDE's list of file types (its list opened on the screen);
File > Open's shared dialog shows the chosen model's first lines."""
import os
import shutil
import subprocess
import time
from html.parser import HTMLParser

from qen_driver import FRAME, Failure, check, file_dialog_path, main, Qen, quit_cleanly, scratch, sh


class Spans(HTMLParser):
    """The text of the page by the colour of the span it stands in."""

    def __init__(self):
        super().__init__()
        self.stack, self.by_colour, self.title, self.in_title = [], {}, "", False
        self.in_pre, self.text = False, ""

    def handle_starttag(self, tag, attrs):
        if tag == "title":
            self.in_title = True
        if tag == "pre":
            self.in_pre = True
        if tag == "span":
            style = dict(attrs).get("style", "")
            colour = style.split("color:")[1].split(";")[0] if "color:" in style else ""
            self.stack.append(colour)

    def handle_endtag(self, tag):
        if tag == "title":
            self.in_title = False
        if tag == "pre":
            self.in_pre = False
        if tag == "span" and self.stack:
            self.stack.pop()

    def handle_data(self, data):
        if self.in_title:
            self.title += data
        if self.in_pre:
            self.text += data
        colour = self.stack[-1] if self.stack else ""
        self.by_colour.setdefault(colour, []).append(data)


def window_of(q, name):
    end = time.time() + 30
    while time.time() < end:
        ids = q.windows(name)
        if ids:
            geo = sh("xdotool", "getwindowgeometry", ids[0])
            pos = geo.split("Position:")[1].split("(")[0].strip().split(",")
            size = geo.split("Geometry:")[1].split()[0].split("x")
            return ids[0], int(pos[0]), int(pos[1]), int(size[0]), int(size[1])
        time.sleep(0.2)
    raise Failure("no window " + name)


def close_dialog(q, name):
    """Escape until the dialog is gone: the file chooser's first Escape may
    only end its search or a popup list."""
    for _ in range(6):
        if not q.shown(name):
            return
        q.key("Escape")
        time.sleep(0.7)
    raise Failure("the dialog %s stays open" % name)


def wait_file(path, what, timeout=40):
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            time.sleep(0.5)
            return
        time.sleep(0.2)
    raise Failure("no %s at %s" % (what, path))


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    # the print dialog's file goes to qen's current folder
    os.chdir(work)
    q = Qen(exe, artifacts, config, [model], name="print")
    started.append(q)
    q.wait("the model in an editor view", lambda s: s["docs"] == "1" and s["keyword"])

    # 1. File > Print: the print dialog, "Print to File", Print
    pdf = os.path.join(work, "output.pdf")
    q.focus(FRAME, small=False)
    q.key("ctrl+p")
    win, x, y, w, h = window_of(q, "^Print$")
    q.shot("print-dialog")
    q.click(x + 80, y + 86)  # the first printer row: "Print to File" where no printer is set up
    time.sleep(1.0)
    q.shot("print-to-file")
    q.key("alt+p")
    wait_file(pdf, "printed PDF")
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], stdout=subprocess.PIPE,
                          timeout=60).stdout.decode(errors="replace")
    check("model Transport" in text and "end-model" in text and "minimize(Total)" in text,
          "the printed model:\n" + text[:2000])
    sh("pdftoppm", "-r", "60", "-png", "-f", "1", "-l", "1", pdf, os.path.join(artifacts, "printed"))

    # 2. File > Save As HTML
    page = os.path.join(work, "transport.htm")
    q.menu_until_window(["alt+f", "h"], "^Save As HTML$")
    file_dialog_path(q, "Save As HTML", page, label="html-dialog")
    wait_file(page, "HTML page")
    with open(page, encoding="utf-8") as f:
        html = f.read()
    spans = Spans()
    spans.feed(html)
    spans.close()
    blue = " ".join(spans.by_colour.get("#0000ff", []))
    green = " ".join(spans.by_colour.get("#008000", []))
    check(spans.title == "transport.vrl", "the page's title: %r" % spans.title)
    for word in ("model", "uses", "declarations", "forall", "end-model"):
        check(word in blue.split(), "%r is not blue in the page: %s" % (word, blue[:400]))
    check("Transport: three plants ship" in green, "the comment is not green: %s" % green[:400])
    with open(model, encoding="utf-8") as f:
        check(spans.text == f.read().replace("\r", ""),
              "the page's text is not the model's text")

    # 3. File > Print Setup
    q.focus(FRAME, small=False)
    q.key("alt+f")
    # "New &Resource..." shares the letter: the second press selects Print Setup
    q.key("r", "r", "Return")
    window_of(q, "^Page Setup$")
    time.sleep(1.0)
    q.shot("page-setup")
    close_dialog(q, "^Page Setup$")

    # 4. File > Save As: the IDE's file types
    q.focus(FRAME, small=False)
    q.key("alt+f")
    q.key("a")
    win, x, y, w, h = window_of(q, "^Save As$")
    time.sleep(1.0)
    q.shot("save-as")
    # the filter list is the combo at the dialog's bottom right
    q.click(x + w - 95, y + h - 69)
    time.sleep(1.0)
    q.shot("save-as-types")
    close_dialog(q, "^Save As$")

    # 5. File > Open: the shared open dialog previews the file chosen
    q.focus(FRAME, small=False)
    q.key("ctrl+o")
    window_of(q, "^Open$")
    time.sleep(1.0)
    q.type("transport.vrl")
    q.wait("the preview of transport.vrl",
           lambda s: s["filepreview"].startswith("!@encoding UTF-8\\n(!\\n  Transport: three plants"))
    q.shot("open-preview")
    close_dialog(q, "^Open$")
    quit_cleanly(q, "qen after printing")


if __name__ == "__main__":
    main(body)
