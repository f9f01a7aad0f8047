"""File > New and procedure skeletons, with real keys: Ctrl+N asks for the
file's name first, writes it with the starter model and opens it; a
procedure skeleton replaces the model's "end-model" and the caret goes to
it; asking again for the same procedure only moves the caret; a model
without "end-model" gets the message and no change."""
import os

from qen_driver import FRAME, check, Failure, file_dialog_path, main, Qen, quit_cleanly, scratch

SKELETON = ('procedure OnClick\n   !Insert your code here.\n   writeln("Not yet implemented.")\n'
            'end-procedure\n\nend-model\n')


def command(q, line):
    q.command(line)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "fresh")
    q = Qen(exe, artifacts, config, [], name="newfile")
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1") and s["docs"] == "0")
    # the toolkit's own file dialog: found by its title (the state is not
    # written while it runs)
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("ctrl+n")
        if q.appears("Name the file to be created", timeout=10):
            break
        if q.proc.poll() is not None:
            raise Failure("qen ended")
    file_dialog_path(q, "Name the file to be created", path, label="name-the-file")
    s = q.wait("the new model open", lambda s: s["docs"] == "1" and s.get("active") == path + ".vrl")
    q.shot("new-model")
    with open(path + ".vrl") as f:
        text = f.read()
    first, rest = text.split("\n", 1)
    check(first.startswith("!@encoding ") and len(first) > len("!@encoding "), "the encoding line: " + first)
    check(rest.startswith('model ModelName\nuses "vltrns"; !gain access to the Tarnel-Optimizer solver\n'),
          "the starter model:\n" + text)
    check(rest.endswith('writeln("End running model")\n\nend-model\n') and "\r" not in text,
          "the starter model ends with end-model and has this system's line ends:\n" + text)
    check(s["modified"] == "0" and int(s["lines"]) == text.count("\n") + 1, "the editor shows the file: %s" % s)

    # a procedure skeleton in place of "end-model"
    command(q, "skeleton %s.vrl OnClick" % path)
    s = q.wait("the skeleton in place", lambda s: s["curline"] == "procedure OnClick" and s["modified"] == "1")
    q.shot("skeleton")
    q.focus(FRAME, small=False)
    q.key("ctrl+s")
    q.wait("saved", lambda s: s["modified"] == "0")
    with open(path + ".vrl") as f:
        saved = f.read()
    check(saved == text.replace("end-model", SKELETON, 1), "the skeleton replaced end-model:\n" + saved)
    # the same procedure again: the caret goes to it, nothing changes
    q.key("ctrl+End")
    q.wait("caret at the end", lambda s: s["curline"] == "")
    command(q, "skeleton %s.vrl OnClick" % path)
    q.wait("the caret on the procedure", lambda s: s["curline"] == "procedure OnClick" and s["modified"] == "0")

    # a model without end-model: the message, no change
    broken = os.path.join(work, "broken.vrl")
    with open(broken, "w") as f:
        f.write("model Broken\n  writeln(1)\n")
    command(q, "skeleton %s OnClick" % broken)
    s = q.wait("the message", lambda s: "end-model" in s["box"] and "not found" in s["box"])
    q.shot("no-end-model")
    q.press_until("", "Return", "the message closed", lambda s: s["box"] == "")
    s = q.wait("the broken model open", lambda s: s.get("active") == broken)
    check(s["modified"] == "0", "the model without end-model is unchanged")
    quit_cleanly(q, "after the new file")


if __name__ == "__main__":
    main(body)
