"""qen starts with bad input: a corrupt or unreadable settings file (both give
the defaults silently), a missing
module directory, a model path that does not exist, a file with NUL bytes, a
quoted path, the debug switch. Each gives its message (a box the test closes)
or none, never a crash, and qen then quits with status 0."""
import os

from qen_driver import check, main, Qen


def body(exe, source, artifacts, started):
    model = os.path.join(source, "examples", "transport.vrl")
    nul = os.path.join(artifacts, "nul.vrl")
    with open(nul, "wb") as f:
        f.write(b"model Nul\n\0end-model\n")
    missing = os.path.join(artifacts, "no such dir", "missing.vrl")

    def corrupt(cfg):
        os.makedirs(os.path.join(cfg, "Vantor Tarnel"))
        with open(os.path.join(cfg, "Vantor Tarnel", "32bit"), "wb") as f:
            f.write(b"\x07\xff\xff\xff\xffnot a settings file")

    def unreadable(cfg):
        # a pipe where the settings file should be cannot be read as one: the
        # defaults, without a word
        os.makedirs(os.path.join(cfg, "Vantor Tarnel"))
        os.mkfifo(os.path.join(cfg, "Vantor Tarnel", "32bit"))

    nodso = os.path.join(artifacts, "no-modules")
    # name, setup of the configuration, arguments, expected box (None: none; a tuple:
    # its start), documents after, environment
    cases = [
        ("corrupt-settings", corrupt, [model], None, 1),
        ("unreadable-settings", unreadable, [], None, 0),
        ("missing-module-dir", None, [model],
         "The module directory '%s' could not be found. The modules it should hold are not available."
         % nodso, 1, {"VORLA_DSO": nodso}),
        ("missing-model", None, [missing],
         "File '%s' could not be opened: No such file or directory." % missing, 0),
        ("nul-bytes", None, [nul],
         "File '%s' could not be opened because it contains embedded NULL characters" % nul, 0),
        ("quoted-path", None, ['"%s"' % model], None, 1),
        ("debug-mode", None, ["-58093"],
         "Tarnel-QEN will now run in a special debug mode.\\n\\n"
         "Exceptions from Vorla/Optimizer will not be trapped by QEN.", 0),
    ]
    for case in cases:
        name, setup, args, box, docs = case[:5]
        env = case[5] if len(case) > 5 else {}
        cfg = os.path.join(artifacts, name + "-config")
        if setup:
            setup(cfg)
        q = Qen(exe, artifacts, cfg, args, name=name, extra_env=env)
        started.append(q)
        if box is not None:
            s = q.wait("the message of " + name, lambda s: s["box"] != "")
            q.shot("box")
            ok = s["box"].startswith(box[0]) if isinstance(box, tuple) else s["box"] == box
            check(ok, "%s: box %r, expected %r" % (name, s["box"], box))
            q.press_until("^Tarnel-QEN$", "Return", "the box of %s closed" % name,
                          lambda s: s["box"] != box, small=True)
        s = q.wait("the frame of " + name,
                   lambda s: s["box"] == "" and s["frame"].endswith(" 1") and s["docs"] == str(docs))
        if docs:
            check(s["active"] == model, "%s: opened %r" % (name, s["active"]))
        q.shot("frame")
        q.focus("^Tarnel-QEN", small=False)
        q.key("alt+f")
        q.key("x")
        rc = q.exit_status()
        log = q.log_text()
        check(rc == 0, "%s: exit status %d\n%s" % (name, rc, log[-4000:]))
        check("Sanitizer" not in log, "%s: sanitizer report\n%s" % (name, log[-4000:]))
        started.remove(q)


if __name__ == "__main__":
    main(body)
