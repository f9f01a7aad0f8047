"""A file name with letters outside ASCII in a locale whose character set is
not UTF-8 (German, ISO-8859-1, made with localedef in the test's own folder:
nothing of the system changes): the model "modèle.vrl", its name in
ISO-8859-1 bytes on disk, opened from the command line, compiled and run
(its compiled model written beside it under the same name), edited and
saved into that file; after a restart opened again from the File menu's
recent files, which kept its name. No file of the UTF-8 spelling of the name appears."""
import os
import subprocess
import time

from qen_driver import FRAME, Failure, Qen, check, main, quit_cleanly, run_key, scratch

LOCALE = "de_DE.ISO-8859-1"
MODEL = b"model Mod\n  writeln(\"ran from its folder\")\nend-model\n"
EDITED = b"! kept\n"


def make_locale(artifacts):
    """The locale compiled into a folder of the test (LOCPATH names it)."""
    where = os.path.join(artifacts, "locales")
    os.makedirs(where)
    r = subprocess.run(["localedef", "-i", "de_DE", "-f", "ISO-8859-1", os.path.join(where, LOCALE)],
                       capture_output=True, timeout=120)
    check(os.path.isdir(os.path.join(where, LOCALE)),
          "localedef made the locale (package locales): %r" % (r.stderr[-2000:],))
    # the toolkit names files in the locale's character set too (GLib takes
    # UTF-8 names unless told so)
    return {"LOCPATH": where, "LC_ALL": LOCALE, "LANG": LOCALE, "G_FILENAME_ENCODING": "@locale"}


def names_in(folder):
    return sorted(os.listdir(os.fsencode(folder)))


def body(exe, source, artifacts, started):
    env = make_locale(artifacts)
    config, work = scratch(artifacts)
    on_disk = os.path.join(os.fsencode(work), b"mod\xe8le.vrl")   # the locale's bytes
    with open(on_disk, "wb") as f:
        f.write(MODEL)
    shown = work + "/modèle.vrl"                                   # the name as the IDE shows it

    q = Qen(exe, artifacts, config, [os.fsdecode(on_disk)], name="latin1", extra_env=env)
    started.append(q)
    s = q.wait("the model opened from the command line",
               lambda s: s.get("docs") == "1" and s.get("frame", "").endswith(" 1"))
    check(s["box"] == "", "no box at start: %r" % s["box"])
    check(s["active"] == shown, "the document's path as the IDE names it: %r" % s["active"])
    q.focus(FRAME, small=False)
    s = run_key(q, "the model ran", lambda s: s["run"].startswith("0 1") and "ran from its folder" in s["outhead"])
    check("status:0" in s["run"], "the run succeeded: " + s["run"])
    q.shot("ran")
    check(names_in(work) == [b"mod\xe8le.bim", b"mod\xe8le.vrl"],
          "the compiled model beside the source, named in the locale's bytes: %r" % names_in(work))

    # an edit saved goes into the same file
    q.focus(FRAME, small=False)
    q.key("ctrl+Home")
    q.type("! kept")
    q.key("Return")
    q.wait("the edit", lambda s: s["modified"] == "1")
    q.key("ctrl+s")
    q.wait("saved", lambda s: s["modified"] == "0")
    with open(on_disk, "rb") as f:
        check(f.read() == EDITED + MODEL, "the edit saved into the file of the locale's name")
    check(names_in(work) == [b"mod\xe8le.bim", b"mod\xe8le.vrl"], "no other file: %r" % names_in(work))
    quit_cleanly(q, "latin1")

    # after a restart, the File menu's first recent file: the name kept
    q2 = Qen(exe, artifacts, config, [], name="latin1-open", extra_env=env)
    started.append(q2)
    s = q2.wait("the frame", lambda s: s.get("frame", "").endswith(" 1"))
    check(s["mru"] == shown + "|", "the recent files kept the name: %r" % s["mru"])
    for _ in range(3):
        q2.focus(FRAME, small=False)
        q2.key("alt+f")
        q2.key("Up", "Up", "Right")   # the last but one item, "Recent File": its first entry
        q2.shot("recent-files")
        q2.key("Return")
        try:
            q2.wait("a document", lambda s: s.get("docs") == "1", timeout=10)
            break
        except Failure:
            if q2.proc.poll() is not None:
                raise
            q2.key("Escape")
    s = q2.wait("the model opened from the File menu", lambda s: s.get("docs") == "1" and s["active"] == shown)
    check(s["box"] == "", "no box on opening: %r" % s["box"])
    check(s["curline"] == "! kept", "the saved text shown: %r" % s["curline"])
    q2.shot("opened")
    quit_cleanly(q2, "latin1-open")
    check(names_in(work) == [b"mod\xe8le.bim", b"mod\xe8le.vrl"], "no other file at the end: %r" % names_in(work))


if __name__ == "__main__":
    main(body)
