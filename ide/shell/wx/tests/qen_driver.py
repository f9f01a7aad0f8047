"""Drives qen on a virtual display for the window tests.

qen writes the state of its windows to the file named by QEN_TEST_STATE
(key=value lines); the driver waits for states by polling with timeouts,
sends real keys and clicks with xdotool, takes screenshots with ImageMagick
and reads pixels of them.
"""
import ctypes
import os
import shutil
import subprocess
import sys
import time

TIMEOUT = float(os.environ.get("QEN_GUI_TIMEOUT", "40"))

# qen's test probe writes its state (whole) every 100 ms when it changed:
# read twice as often, a wait ends at most 50 ms after the state it waits for
POLL = 0.05


FRAME = "^Tarnel-QEN"


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


# GTK's double-click time is 400 ms: two clicks on one spot further apart
# are two clicks
DOUBLE_CLICK_GAP = 0.5


def move_pointer(x, y):
    """The pointer to (x, y) and wait until it is there; False when it was
    there already. xdotool's --sync waits for a motion, which a move to
    where the pointer already is never makes (it gives up after 15 s): such
    a move is left out."""
    loc = sh("xdotool", "getmouselocation", check=False).split()
    if loc[:2] == ["x:%d" % x, "y:%d" % y]:
        return False
    sh("xdotool", "mousemove", "--sync", str(x), str(y))
    return True


class _SelectionEvent(ctypes.Structure):
    """Xlib's XSelectionEvent, the answer to a selection asked for."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


def _xlib():
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 \
        + [ctypes.c_ulong] * 2
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                     ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x


SELECTION_NOTIFY = 31


def primary_text(timeout=30):
    """The text selected last in any window (the X selection PRIMARY), asked
    of the window that holds it; "" when none holds it, None when no answer
    came within timeout seconds. A window answers once it has handled the
    events that came before the question: an answer also shows that the
    window has taken every key sent before it, however far behind a loaded
    machine left it."""
    x = _xlib()
    dpy = x.XOpenDisplay(None)
    if not dpy:
        return None
    try:
        w = x.XCreateSimpleWindow(dpy, x.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
        prop = x.XInternAtom(dpy, b"QEN_TEST_PRIMARY", 0)
        x.XConvertSelection(dpy, 1, x.XInternAtom(dpy, b"UTF8_STRING", 0), prop, w, 0)  # 1: PRIMARY
        x.XFlush(dpy)
        event = (ctypes.c_long * 24)()
        end = time.time() + timeout
        while time.time() < end:
            if not x.XPending(dpy):
                time.sleep(0.02)
                continue
            x.XNextEvent(dpy, event)
            answer = _SelectionEvent.from_buffer(event)
            if answer.type != SELECTION_NOTIFY:
                continue
            if answer.property == 0:
                return ""
            kind, form, items, left = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
            data = ctypes.c_void_p()
            if x.XGetWindowProperty(dpy, w, prop, 0, 1 << 16, 1, 0, ctypes.byref(kind), ctypes.byref(form),
                                    ctypes.byref(items), ctypes.byref(left), ctypes.byref(data)) != 0:
                return ""
            text = ctypes.string_at(data, items.value).decode(errors="replace") if data.value else ""
            if data.value:
                x.XFree(data)
            return text
        return None
    finally:
        x.XCloseDisplay(dpy)


def sh(*args, check=True, timeout=60):
    r = subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if check and r.returncode != 0:
        raise Failure("%s: %s" % (" ".join(args), r.stderr.decode(errors="replace")))
    return r.stdout.decode(errors="replace")


class Qen:
    def __init__(self, exe, artifacts, config, args=(), name="run", extra_env=None, cwd=None):
        self.exe, self.artifacts, self.name = exe, artifacts, name
        self.state_path = os.path.join(artifacts, name + ".state")
        if os.path.exists(self.state_path):
            os.remove(self.state_path)
        env = dict(os.environ)
        env["XDG_CONFIG_HOME"] = config
        # the toolkit's list of recent files lives under XDG_DATA_HOME: a
        # folder of the test's own, so that no test rewrites the user's list
        # and no file dialog reads what every earlier test added to it
        env["XDG_DATA_HOME"] = os.path.join(artifacts, "xdg-data")
        env["QEN_TEST_STATE"] = self.state_path
        env.update(extra_env or {})
        self.log_path = os.path.join(artifacts, name + ".log")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen([exe] + list(args), env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                     cwd=cwd)
        self.shots = 0

    def state(self):
        try:
            with open(self.state_path, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
        except OSError:
            return {}
        out = {}
        for line in lines:
            k, _, v = line.partition("=")
            out[k] = v
        return out

    def holding(self, what, pred):
        """The state when it shows pred now, else None; fails once qen has ended."""
        if self.proc.poll() is not None:
            raise Failure("qen ended (status %s) while waiting for %s" % (self.proc.returncode, what))
        s = self.state()
        try:
            if s and pred(s):
                return s
        except (KeyError, ValueError, IndexError):
            pass
        return None

    def wait(self, what, pred, timeout=TIMEOUT):
        end = time.time() + timeout
        while time.time() < end:
            s = self.holding(what, pred)
            if s:
                return s
            time.sleep(POLL)
        self.shot("timeout")
        raise Failure("timed out waiting for %s; last state:\n%s" % (what, self.state()))

    def move_until(self, what, pred, points, timeout=TIMEOUT, step=2):
        """Moves the pointer from point to point until the state shows pred, as
        a hand moves on: on a loaded display a window can miss one motion.
        step: the seconds the pointer rests at each point (longer where the
        pointer must rest to show something, a tip)."""
        end, i = time.time() + timeout, 0
        while time.time() < end:
            move_pointer(*points[i % len(points)])
            i += 1
            rested = time.time() + step
            while time.time() < min(rested, end):
                s = self.holding(what, pred)
                if s:
                    return s
                time.sleep(POLL)
        self.shot("timeout")
        raise Failure("timed out moving the pointer for %s; last state:\n%s" % (what, self.state()))

    def command(self, line):
        """Hands qen's test probe a command: the file is made new (once qen
        has taken the one before) and its line written in one write."""
        path = self.state_path + ".cmd"
        end = time.time() + TIMEOUT
        while os.path.exists(path):
            check(time.time() < end, "qen never took the command before " + line)
            time.sleep(0.1)
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        try:
            os.write(fd, (line + "\n").encode())
        finally:
            os.close(fd)

    def windows(self, name):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        return [w for w in r.stdout.decode().split()]

    def shown(self, name):
        """Whether a window of that name is on the screen. A search can miss
        a window that is there (on a busy display it lists none while
        another window goes), so a miss is read again after a moment."""
        if self.windows(name):
            return True
        time.sleep(0.3)
        return bool(self.windows(name))

    def appears(self, name, timeout=TIMEOUT):
        """Whether a window of that name shows within the timeout. One search
        that finds it decides: a search after it can miss the window (see
        shown)."""
        end = time.time() + timeout
        while True:
            if self.windows(name):
                return True
            if time.time() >= end:
                return False
            time.sleep(0.2)

    def focus(self, name, small=None):
        """Gives the keyboard focus to the shown window of that name (small: only a
        window narrower than 1200 pixels, a dialog rather than the main frame)."""
        end = time.time() + TIMEOUT
        while time.time() < end:
            for w in self.windows(name):
                if small is not None:
                    geo = sh("xdotool", "getwindowgeometry", w, check=False)
                    try:
                        width = int(geo.split("Geometry:")[1].split("x")[0])
                    except (IndexError, ValueError):
                        continue
                    if (width < 1200) != small:
                        continue
                r = subprocess.run(["timeout", "10", "xdotool", "windowfocus", "--sync", w],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if r.returncode == 0:
                    return w
            time.sleep(0.2)
        raise Failure("no window '%s' to focus" % name)

    def menu_until_window(self, keys, name, tries=3, wait=10):
        """Presses the keys (a menu's accelerator, then an item's letter) on
        the main frame until the window of that name shows, and focuses it:
        keys pressed while the frame is still taking its focus can be lost.
        Escape between tries closes a menu left open."""
        for _ in range(tries):
            self.focus(FRAME, small=False)
            for k in keys:
                self.key(k)
            end = time.time() + wait
            while time.time() < end:
                if self.windows(name):
                    return self.focus(name)
                time.sleep(0.2)
            self.key("Escape")
        raise Failure("the keys %s did not open '%s'" % (" ".join(keys), name))

    def press_until(self, window, key, what, pred, tries=5, small=None):
        """Focuses the window and presses the key until the state shows pred: a key
        pressed while the window is still taking its focus can be lost. A
        window that went after a press took the key (it closed the window):
        its effect is awaited, not pressed for again."""
        for k in range(tries):
            if k and not self.windows(window):
                return self.wait(what, pred)
            self.focus(window, small)
            self.key(key)
            try:
                return self.wait(what, pred, timeout=TIMEOUT / tries)
            except Failure:
                if self.proc.poll() is not None:
                    raise
        return self.wait(what, pred, timeout=1)

    def step_until(self, key, what, pred, shown, tries=8):
        """Presses the key until the state shows pred, as to step through a
        dialog's pages; after each press it waits for what shown(state)
        gives to change (the page on the screen), so that on a busy machine
        a press read late is not followed by another that steps past the
        page it was to reach."""
        for _ in range(tries):
            s = self.state()
            if pred(s):
                return s
            before = shown(s)
            self.key(key)
            try:
                self.wait(what, lambda s: pred(s) or shown(s) != before, timeout=TIMEOUT / 4)
            except Failure:
                if self.proc.poll() is not None:
                    raise
        return self.wait(what, pred, timeout=1)

    def key(self, *keys):
        sh("xdotool", "key", "--delay", "60", *keys)

    def type(self, text, delay=40):
        sh("xdotool", "type", "--delay", str(delay), text)

    def sh_mouse(self, x, y):
        move_pointer(x, y)

    def click(self, x, y, button=1):
        """One click: a second one on the same spot waits out the
        double-click time, so that the window sees two clicks."""
        if not move_pointer(x, y):
            time.sleep(DOUBLE_CLICK_GAP)
        sh("xdotool", "click", str(button))

    def shot(self, label):
        self.shots += 1
        path = os.path.join(self.artifacts, "%s-%02d-%s.png" % (self.name, self.shots, label))
        sh("import", "-window", "root", path, check=False)
        return path

    def shot_until(self, label, lack, timeout=20):
        """Screenshots until the pixels hold: lack(png, state) names what a
        screenshot lacks ("" when nothing), with the state read just before
        it. A window draws a while after its state shows it, later on a
        loaded display. The screenshot that held; a failure naming the last
        lack after timeout seconds."""
        end = time.time() + timeout
        while True:
            s = self.state()
            png = self.shot(label)
            try:
                why = lack(png, s)
            except (KeyError, ValueError, IndexError) as e:
                why = "no state to read the pixels by (%r)" % e
            if not why:
                return png
            if self.proc.poll() is not None:
                raise Failure("qen ended (status %s) while %s" % (self.proc.returncode, why))
            if time.time() >= end:
                raise Failure("%s: %s in every screenshot up to %s" % (label, why, png))
            time.sleep(0.3)

    def pixels(self, png, x, y, w, h):
        """The colours of a rectangle of a screenshot, as (r, g, b) tuples."""
        out = sh("convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-depth", "8", "txt:-")
        px = []
        for line in out.splitlines()[1:]:
            try:
                rgb = line.split("(")[1].split(")")[0].split(",")
                px.append(tuple(int(float(c)) for c in rgb[:3]))
            except (IndexError, ValueError):
                pass
        return px

    def exit_status(self, timeout=TIMEOUT):
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.shot("no-exit")
            self.proc.kill()
            self.proc.wait()
            raise Failure("qen did not end")
        self.log.close()
        return self.proc.returncode

    def log_text(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def near(c, want, tol=60):
    return all(abs(a - b) <= tol for a, b in zip(c, want))


def rect(s, key):
    """x y w h of a state entry (and the rest of the line)."""
    parts = s[key].split(" ", 4)
    return [int(p) for p in parts[:4]] + parts[4:]


# the toolkit's checks that fail inside the toolkit itself, whatever qen does:
# the editor claims the primary selection while a drop into it holds the clipboard
# the entity tree's expander and an item's picture left of the item's text
TREE_EXPANDER = 18
TREE_PICTURE = 20


def entity_rect(s, text):
    """The screen rectangle of the Model Explorer's shown tree item (leading
    dots: its depth), or None."""
    for i in s.get("entitytree", "").split("|"):
        if i.split("@")[0] == text and "@" in i:
            return [int(v) for v in i.split("@")[1].split(",")]
    return None


def open_entity(q, text, child):
    """A click on the expander of a tree item that has a picture; the state
    once the child (with its dots) shows."""
    s = q.wait("the item " + text, lambda s: entity_rect(s, text) is not None)
    x, y, w, h = entity_rect(s, text)
    q.click(x - TREE_EXPANDER - TREE_PICTURE, y + h // 2)
    return q.wait(text + " opened", lambda s: entity_rect(s, child) is not None)


def double_click_until(q, x, y, what, pred, tries=3):
    """Double-clicks at (x, y) until the state shows pred: a loaded display
    can lose a click, or join a third one to the two (a line selected, not
    a word). Between tries the double-click time passes, so that the next
    press counts from one."""
    for _ in range(tries):
        move_pointer(x, y)
        sh("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        try:
            return q.wait(what, pred, timeout=TIMEOUT / tries)
        except Failure:
            if q.proc.poll() is not None:
                raise
        time.sleep(DOUBLE_CLICK_GAP)
    return q.wait(what, pred, timeout=1)


# the seconds the pointer rests on a spot before it moves on when a tip that
# shows after a rest was missed
TIP_REST = 6


def resting_points(x, y):
    """Points for move_until where the pointer rests to show a tip: the spot
    and one beside it, a new motion over the same thing."""
    return [(x, y), (x + 2, y)]


def entity_tip(q, text, want, away, label):
    """The mouse off the explorer (at away), then on a tree item: its
    tooltip's last line is want; the screenshot once the tip's window is
    drawn below the pointer."""
    q.sh_mouse(*away)
    s = q.wait("the item " + text, lambda s: entity_rect(s, text) is not None)
    x, y, w, h = entity_rect(s, text)
    name = text.lstrip(".")
    try:
        s = q.move_until("the value tip of %s: %s" % (name, want), lambda s: s["entitytip"].startswith(name + "|")
                         and s["entitytip"].split("|")[-1] == want, resting_points(x + w // 2, y + h // 2),
                         timeout=30, step=TIP_REST)
    except Failure:
        raise Failure("the value tip of %s: %r, not %s" % (name, q.state()["entitytip"], want))
    # the tree took the tip, but the toolkit hides a tip shown while the tree
    # is rebuilt (the explorer follows a stop) and shows it again only after
    # a new motion: the pointer moves a step over the item when none is drawn
    end, nudge, k = time.time() + 15, time.time() + 4, 0
    points = resting_points(x + w // 2, y + h // 2)
    while True:
        png = q.shot(label)
        below = q.pixels(png, x + w // 2 - 8, y + h + 16, 16, 16)
        if len([p for p in below if min(p) < 235]) > len(below) * 0.7:
            return s
        check(time.time() < end, "no tooltip drawn below the pointer in " + png)
        if time.time() > nudge:
            k += 1
            move_pointer(*points[k % len(points)])
            nudge = time.time() + 4
        time.sleep(0.3)


KNOWN_TOOLKIT_CHECKS = ("clipboard already open",)


def toolkit_checks(log):
    """The toolkit checks a session logged that are not known to be the toolkit's own."""
    return [line for line in log.splitlines() if "qen: toolkit check failed:" in line
            and not any(k in line for k in KNOWN_TOOLKIT_CHECKS)]


EXIT_DURING_RUN = "Execution is in progress. Are you sure you want to exit?"


def quit_cleanly(q, what, expected_checks=0):
    """File > Exit (answering OK when a model still runs); qen must exit 0 with
    no sanitizer report and no failed toolkit check but the known ones (and
    the number a test asked for)."""
    q.focus(FRAME, small=False)
    q.key("alt+f")
    q.key("x")
    end = time.time() + TIMEOUT
    while q.proc.poll() is None and time.time() < end:
        if q.state().get("box") == EXIT_DURING_RUN:
            q.key("Return")
            break
        time.sleep(0.2)
    rc = q.exit_status()
    log = q.log_text()
    check(rc == 0, "%s: exit status %d\n%s" % (what, rc, log[-4000:]))
    check("Sanitizer" not in log and "runtime error:" not in log, "%s: sanitizer report:\n%s" % (what, log[-4000:]))
    checks = toolkit_checks(log)
    check(len(checks) == expected_checks, "%s: toolkit checks failed:\n%s" % (what, "\n".join(checks)))


# the milliseconds between the keys of a path typed into a file dialog: the
# dialog takes them in order however fast they come, and file_dialog_path
# reads the field back before it confirms (a path of a build tree's
# artifacts is some 80 keys long)
PATH_KEY_DELAY = 8


def type_path(q, path):
    """Types a path into the focused name field of a file dialog from its
    last part to its first, each part at the field's start (Home), then
    puts the caret at the end. The field completes what is before the caret
    from the folder that text names, and typed in order a path goes through
    every folder on its way: through the temporary folder of a machine
    running many tests (thousands of entries) each key costs the dialog a
    search, and a loaded machine leaves it minutes behind the keys. Typed
    so, the text before the caret names no folder but the root and the
    dialog's own until the whole path is in. A full path's leading "/" is
    typed first and each later part after it (Home, Right): typed in the
    dialog's file list, where the keyboard is when the key that shows the
    field was lost, "/" shows the field with it, while a letter there
    starts the dialog's search, whose field takes the path and whose Return
    only searches."""
    parts = [p + "/" for p in path.split("/")[:-1]] + [path.split("/")[-1]]
    parts = [p for p in parts if p]
    lead = parts[0] == "/"
    if lead:
        q.type("/", delay=PATH_KEY_DELAY)
        parts = parts[1:]
    for k, part in enumerate(reversed(parts)):
        if k:
            q.key("Home", *(("Right",) if lead else ()))
        q.type(part, delay=PATH_KEY_DELAY)
    q.key("End")


def file_dialog_path(q, title, path, tries=3, label=None, field_key=True):
    """Types a full path into the location field of the toolkit's file dialog
    of that title (Ctrl+L shows it) and confirms it, until the dialog goes.
    Each round gives the dialog the keyboard and reads the field back,
    selected whole (Ctrl+A) and asked for as PRIMARY: while no answer comes
    the dialog is still taking keys sent before, and nothing more is typed
    (a path typed again on a guess would land in the dialog as it goes, or
    in the window after it). Nobody holding PRIMARY is such a sign too for a
    while after the path was typed, since the field takes PRIMARY only as
    it selects the typed text. A field that holds another text has the path
    typed over it (type_path, at most tries times), and so does a dialog
    nothing was typed in yet; Return is pressed only when the field holds
    exactly the path. A loaded display can lose keys
    sent as the dialog appears. Ctrl+L is pressed once, and again only after
    a field that held the path took Return and the dialog stayed (a search
    field): pressed again in the name field it hides the field; a path
    typed elsewhere in the dialog shows the field with it. label: a screenshot of the dialog holding the path,
    before Return. field_key=False: Ctrl+L is not pressed, as when the
    display lost it."""
    name = "^%s$" % title
    q.focus(name)
    if field_key:
        q.key("ctrl+l")
    held, typed, typed_at, end = None, 0, 0, time.time() + 3 * TIMEOUT
    confirmed = False
    while q.shown(name) and time.time() < end:
        try:
            q.focus(name)
        except Failure:
            continue
        q.key("ctrl+a")
        held = primary_text()
        if held is None or (held == "" and typed and time.time() < typed_at + 30):
            held = "(no answer: still taking the keys before)"
            continue
        # the path read back before anything was typed in this dialog is
        # another field's: the dialog before it, which held the same path,
        # still owns PRIMARY until it goes
        if held != path or not typed or confirmed:
            if typed == tries:
                break
            typed += 1
            if confirmed:
                # the field held the path, took Return, answered since, and
                # the dialog stays: a search field (the dialog's recent files
                # start a search at any key). Ctrl+L leaves the search for the
                # name field, or, pressed in the name field, hides it, and
                # the "/" typed next shows it again
                q.key("ctrl+l")
                confirmed = False
            type_path(q, path)
            typed_at = time.time()
            continue
        if label:
            q.shot(label)
            label = None
        q.key("Return")
        confirmed = True
        gone = time.time() + 30
        while time.time() < gone and q.windows(name):
            time.sleep(POLL)
    if q.windows(name):
        q.shot("dialog-left")
        raise Failure("the dialog %r never took %r (its field held %r)" % (title, path, held))


def menu_at(q, x, y, what, tries=3, timeout=10, focus=None):
    """Right-clicks at (x, y) until the state shows a pop-up menu: the state
    with it. A click can be lost on a loaded display, and a menu there can
    take seconds to show. focus: the window given the keyboard before each
    click (the main frame: FRAME)."""
    for k in range(tries):
        if focus:
            q.focus(focus, small=False)
        q.click(x, y, button=3)
        try:
            return q.wait(what, lambda s: s["menu"] != "", timeout=timeout)
        except Failure:
            if q.proc.poll() is not None or k == tries - 1:
                raise


def run_key(q, what, pred, timeout=60):
    """The run key (Ctrl+F5), pressed again only when the run did not start."""
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("ctrl+F5")
        try:
            q.wait("a run started", lambda s: "runs:0" not in s["run"] or s["build"] != "", timeout=10)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    return q.wait(what, pred, timeout=timeout)


def scratch(artifacts):
    """The settings folder and a fresh work folder of a test."""
    work = os.path.join(artifacts, "work")
    os.makedirs(work)
    return os.path.join(artifacts, "config"), work


# the file that marks a folder as a window test's own artifacts
ARTIFACTS_MARK = ".window-test-artifacts"


def prepare(artifacts):
    """The test's artifacts folder, new and empty. A folder an earlier window
    test made (it holds the mark) is cleared; any other that exists and is
    not empty is left as it is and the test stops: a wrong argument must
    never delete a tree the test did not make."""
    if os.path.lexists(artifacts):
        made = os.path.isdir(artifacts) and not os.path.islink(artifacts) and \
            os.path.isfile(os.path.join(artifacts, ARTIFACTS_MARK))
        if made:
            shutil.rmtree(artifacts)
        elif not (os.path.isdir(artifacts) and not os.listdir(artifacts)):
            sys.exit("%s exists and is not a window test's artifacts folder: left as it is" % artifacts)
    os.makedirs(artifacts, exist_ok=True)
    with open(os.path.join(artifacts, ARTIFACTS_MARK), "w"):
        pass


def main(body):
    exe, source, artifacts = sys.argv[1], sys.argv[2], sys.argv[3]
    prepare(artifacts)
    started = []
    try:
        body(exe, source, artifacts, started)
    except Failure as e:
        print("FAILED:", e)
        for q in started:
            q.shot("failure") if q.proc.poll() is None else None
            q.kill()
            print("---- log of", q.name, "----")
            print(q.log_text()[-6000:])
        sys.exit(1)
    print("passed; screenshots in", artifacts)
