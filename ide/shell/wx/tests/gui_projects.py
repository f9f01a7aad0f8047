"""Projects in qen: a new project, two models and a data file added by the
tree's menu (the data file into a folder made by the menu and renamed),
one model renamed by F2 (the file is renamed on disk), saved; after
closing and reopening qen and opening the project the tree is the same.
A double click opens a model; a word dragged from the editor drops into
the search box and into the watch list's first free row. The module
browser lists vltrns and its functions show minimize. The Build list prints to a PDF file whose first page pdftoppm
turns into a PNG. Screenshots and the page are kept."""
import os
import shutil
import subprocess
import time

from qen_driver import FRAME, Failure, check, double_click_until, file_dialog_path, main, move_pointer, Qen, quit_cleanly, run_key, scratch, sh


def nodes(s):
    """[(depth, text, image, (x, y, w, h) or None)] of the project tree."""
    out = []
    for part in s.get("projectnodes", "").split("|"):
        if not part:
            continue
        head, _, r = part.rpartition("@")
        depth, text, image = head.split(":", 1)[0], head.split(":", 1)[1].rsplit(":", 1)[0], head.rsplit(":", 1)[1]
        rect = tuple(int(v) for v in r.split(",")) if r else None
        out.append((int(depth), text, int(image), rect))
    return out


def shape(s):
    return [(d, t, i) for d, t, i, _ in nodes(s)]


def node(s, text):
    for d, t, i, r in nodes(s):
        if t == text:
            return r
    raise Failure("no node %r in %r" % (text, shape(s)))


def centre(r):
    return r[0] + min(r[2] // 2, 40), r[1] + r[3] // 2


def show_project_tab(q):
    q.focus(FRAME, small=False)
    q.key("alt+v")
    q.key("p")
    return q.wait("the project explorer shown", lambda s: s.get("projectshown") == "1")


def menu_entry(q, s_node, entry, what):
    """Right-click a node and choose an entry of its menu by the keyboard."""
    x, y = centre(s_node)
    q.click(x, y, 3)
    s = q.wait("the node's menu", lambda s: s.get("projectmenu", "") != "")
    entries = [e for e in s["projectmenu"].split("|") if e]
    check(entry in entries, "%r in the menu %r" % (entry, entries))
    time.sleep(0.3)
    q.key(*(["Down"] * (entries.index(entry) + 1)), "Return")
    q.wait(what, lambda s: s.get("projectmenu", "") == "")


def edit_steady(q):
    """A label edit that a late focus change ended is started again with F2."""
    for _ in range(3):
        time.sleep(0.6)
        if q.state().get("projectedit") == "1":
            return
        q.key("F2")
        q.wait("the label edited again", lambda s: s.get("projectedit") == "1")
    check(q.state().get("projectedit") == "1", "a label edit that stays")


def drag_word(q, kx, ky, kw, kh, word, tx, ty, what, pred, undo=None):
    """Selects the word by a double click and drags it to (tx, ty); a busy machine
    may let the toolkit miss the start of a drag or take the two presses of the
    double click for two single clicks, so both are tried again. A missed drag
    selects text and may scroll the editor: the editor goes back to its top and
    the word is looked up again where it is shown now. undo: takes back what a
    try dropped before the next (a drag that took more than the word)."""
    for attempt in range(3):
        if attempt > 0:
            # a drag that the toolkit started only after the button was up is
            # still going on: Escape ends it where it is, without a drop
            q.key("Escape")
            time.sleep(0.5)
            if undo:
                undo()
            # back to the top of the model, as at the start: a click at the
            # right end of the first line, where no word is, then Ctrl+Home
            ex, ey, ew = [int(v) for v in q.state()["editor"].split()[:3]]
            q.click(ex + ew - 20, ey + 8)
            time.sleep(0.3)
            q.key("ctrl+Home")
            s = q.wait("the word on screen again", lambda s: s.get("keyword", "").split(" ", 4)[4:] == [word])
            kx, ky, kw, kh = [int(v) for v in s["keyword"].split(" ", 4)[:4]]
        move_pointer(kx + kw // 2, ky + kh // 2)
        sh("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        try:
            q.wait("the word selected", lambda s: s.get("seltext") == word, timeout=10)
        except Failure:
            if attempt == 2:
                raise
            continue
        time.sleep(1.2)  # past the double-click time: the press starts a drag, not a triple click
        sh("xdotool", "mousedown", "1")
        time.sleep(0.3)
        for k in range(1, 31):
            px = kx + kw // 2 + (tx - kx - kw // 2) * k // 30
            py = ky + kh // 2 + (ty - ky - kh // 2) * k // 30
            sh("xdotool", "mousemove", str(px), str(py))
            time.sleep(0.08)
        time.sleep(0.8)
        sh("xdotool", "mouseup", "1")
        try:
            return q.wait(what, pred, timeout=8)
        except Failure:
            if attempt == 2:
                raise


def add_files(q, s, under, path, count):
    menu_entry(q, node(s, under), "Add Files...", "the menu closed")
    file_dialog_path(q, "Add Files", path)
    return q.wait("%s in the tree" % os.path.basename(path), lambda s: len(nodes(s)) == count)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    for name in ("transport.vrl", "second.vrl"):
        shutil.copy(os.path.join(source, "examples", "transport.vrl"), os.path.join(work, name))
    with open(os.path.join(work, "costs.dat"), "w") as f:
        f.write("COST: [1 2 3]\n")
    ipj = os.path.join(work, "demo.ipj")

    q = Qen(exe, artifacts, config, name="projects")
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    show_project_tab(q)
    q.wait("no project", lambda s: shape(s) == [(0, "(no project)", 0)])

    # Project > New: written at once
    q.menu_until_window(["alt+p", "n"], "^Name the Project to be created$")
    file_dialog_path(q, "Name the Project to be created", ipj)
    s = q.wait("the new project", lambda s: s.get("project") == ipj and len(nodes(s)) == 1)
    check(os.path.exists(ipj), "the new project written at once")

    # two models and, in a folder made by the menu, a data file
    s = add_files(q, s, "demo.ipj", os.path.join(work, "transport.vrl"), 2)
    s = add_files(q, s, "demo.ipj", os.path.join(work, "second.vrl"), 3)
    menu_entry(q, node(s, "demo.ipj"), "Add Folder", "the menu closed")
    q.wait("the new folder's name edited", lambda s: s.get("projectedit") == "1" and "New Folder" in [t for _, t, _ in shape(s)])
    edit_steady(q)
    q.key("ctrl+a")
    q.type("Data")
    q.key("Return")
    s = q.wait("the folder renamed", lambda s: "Data" in [t for _, t, _ in shape(s)] and s.get("projectedit") == "0")
    s = add_files(q, s, "Data", os.path.join(work, "costs.dat"), 5)
    q.shot("project-added")

    # F2 renames a model: the file is renamed on disk
    x, y = centre(node(s, "second.vrl"))
    q.click(x, y)
    time.sleep(0.3)
    q.key("F2")
    q.wait("the label edited", lambda s: s.get("projectedit") == "1")
    edit_steady(q)
    q.key("ctrl+a")
    q.type("renamed.vrl")
    q.key("Return")
    s = q.wait("the model renamed", lambda s: "renamed.vrl" in [t for _, t, _ in shape(s)])
    check(os.path.exists(os.path.join(work, "renamed.vrl")) and not os.path.exists(os.path.join(work, "second.vrl")),
          "the file renamed on disk: %r" % sorted(os.listdir(work)))
    want = shape(s)
    check(want == [(0, "demo.ipj", 0), (1, "Data", 1), (2, "costs.dat", 5), (1, "renamed.vrl", 2),
                   (1, "transport.vrl", 2)], "the tree: %r" % want)
    q.focus(FRAME, small=False)
    q.key("alt+p")
    q.key("s")
    q.wait("the project saved", lambda s: s.get("projectmodified") == "0")
    q.shot("project-tree")
    sh("xmllint", "--noout", ipj)
    quit_cleanly(q, "the first session")

    # reopened: the same tree
    # this session drags a text: the leak check unwinds the toolkit's frames fully
    # (its drag source's own leak is suppressed by name, lsan.supp)
    asan = os.environ.get("ASAN_OPTIONS", "detect_leaks=1")
    q = Qen(exe, artifacts, config, name="reopened",
            extra_env={"ASAN_OPTIONS": asan + ":fast_unwind_on_malloc=0"})
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    show_project_tab(q)
    q.menu_until_window(["alt+p", "o"], "^Open$")
    file_dialog_path(q, "Open", ipj)
    s = q.wait("the project read back", lambda s: s.get("project") == ipj and len(nodes(s)) == len(want))
    check(shape(s) == want, "the same tree after reopening: %r" % shape(s))
    q.shot("project-reopened")

    # a double click opens the model; a word of it dragged into the search box
    x, y = centre(node(s, "transport.vrl"))
    s = double_click_until(q, x, y, "the model opened",
                           lambda s: s.get("docs") == "1" and s.get("active", "").endswith("transport.vrl"))
    s = q.wait("a keyword on screen", lambda s: s.get("keyword", "") != "")
    kx, ky, kw, kh, word = s["keyword"].split(" ", 4)
    kx, ky, kw, kh = int(kx), int(ky), int(kw), int(kh)
    bx, by, bw, bh = [int(v) for v in s["searchbox"].split(" ", 4)[:4]]

    def empty_box():
        q.click(bx + bw // 2, by + bh // 2)
        q.key("ctrl+a", "BackSpace")
        q.wait("the search box emptied", lambda s: s["searchbox"].split(" ", 4)[4:] == [""])
    drag_word(q, kx, ky, kw, kh, word, bx + bw // 2, by + bh // 2, "the word in the search box",
              lambda s: s["searchbox"].split(" ", 4)[4:] == [word], undo=empty_box)
    # and onto the watch list: the first row without a name takes it
    # the watch list has its place also behind another tab: the click on its
    # tab is given again until the info pane shows it (a loaded display can
    # lose the click, and the drop would then land on the search list)
    tx, ty = [int(v) for v in s["watchtab"].split()]
    for _ in range(3):
        q.click(tx, ty)
        try:
            q.wait("the watch tab in front", lambda s: s.get("infotab") == "2", timeout=10)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = q.wait("the watch list shown", lambda s: s.get("infotab") == "2"
               and 0 < int(s["watchxy"].split()[1]) < 1000)
    wx_, wy, ww, wh = [int(v) for v in s["watchxy"].split()]
    time.sleep(0.5)  # the first keyword in view where the editor shows it now
    s = q.wait("a keyword on screen", lambda s: s.get("keyword", "") != "")
    kx, ky, kw, kh, word = s["keyword"].split(" ", 4)
    kx, ky, kw, kh = int(kx), int(ky), int(kw), int(kh)
    drag_word(q, kx, ky, kw, kh, word, wx_ + 60, wy + wh // 2, "the word in the watch list",
              lambda s: s.get("watch", "").startswith(word + "="))
    time.sleep(0.5)
    q.shot("dragged-word")

    # the module browser: vltrns and its functions
    q.focus(FRAME, small=False)
    q.key("alt+m")
    q.key("l")
    s = q.wait("the module list", lambda s: "vltrns@" in s.get("modrows", ""))
    rows = dict(p.split("@") for p in s["modrows"].split("|") if "@" in p)
    r = [int(v) for v in rows["vltrns"].split(",")]
    q.click(r[0] + 20, r[1] + r[3] // 2)
    s = q.wait("vltrns selected", lambda s: s.get("modbrowser", "").startswith("vltrns|Module \"vltrns\" contains"))
    tabs = dict(p.split(":") for p in s["modtabrects"].split("|") if ":" in p)
    x0, x1, ty = [int(v) for v in tabs["1"].split(",")]
    q.click((x0 + x1) // 2, ty)
    s = q.wait("the functions of vltrns", lambda s: s.get("modbrowser", "").endswith("|1")
               and "minimize" in s.get("modlist", "").split("|"))
    time.sleep(1)  # painted before the picture is taken
    q.shot("module-browser")
    q.key("Escape")
    q.wait("the module browser closed", lambda s: s.get("modbrowser") is None)

    # a run fills the Build list, which prints to a PDF file
    run_key(q, "the run's modules in the build list", lambda s: "Module(s) in use" in s.get("build", ""), timeout=90)
    pdf = os.path.join(artifacts, "build-list.pdf")
    q.command("printbuild %s" % pdf)
    q.wait("the build list printed", lambda s: s.get("printed") == "1 " + pdf)
    page = os.path.join(artifacts, "build-list-page")
    sh("pdftoppm", "-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf, page)
    check(os.path.getsize(page + ".png") > 1000, "the first page as a picture")
    text = subprocess.run(["pdftotext", pdf, "-"], stdout=subprocess.PIPE).stdout.decode(errors="replace")
    check("Build" in text and "Page 1 of 1" in text and "Module(s) in use" in text, "the printed text: %r" % text[:400])
    quit_cleanly(q, "the second session")


if __name__ == "__main__":
    main(body)
