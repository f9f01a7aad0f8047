"""The status bar shows its texts whole: with a model open, every field of
the status bar is wider than its text by the field's margin, the free
memory field too ("Free Memory: 11411 MB", five digits on a machine with
10 GB and more free, was cut to "Free Memory: 11411 ..." by the width of
its four-digit template). qen ends with 0."""
import os
import shutil

from qen_driver import check, Failure, main, Qen, quit_cleanly, scratch

MARGIN = 12


def memory_field(s):
    texts = s["status"].split("|")
    return texts[3] if len(texts) > 3 else ""


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), model)
    q = Qen(exe, artifacts, config, [model], name="status")
    started.append(q)
    s = q.wait("the model open, the free memory shown", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1")
               and memory_field(s).startswith("Free Memory: ") and memory_field(s).endswith(" MB"))

    def cut(s):
        texts = s["status"].split("|")
        room = [[int(v) for v in f.split(":")] for f in s["statusroom"].split("|")[:-1]]
        return ["%r in %d pixels" % (texts[i], w) for i, (w, text) in enumerate(room)
                if i > 0 and text > 0 and text + MARGIN > w]
    try:
        s = q.wait("every status text whole", lambda s: not cut(s), timeout=10)
    except Failure:
        raise Failure("status texts cut: %s" % "; ".join(cut(q.state())))
    finally:
        q.shot("status-bar")
    print("free memory field:", memory_field(s))
    quit_cleanly(q, "after the status bar")


if __name__ == "__main__":
    main(body)
