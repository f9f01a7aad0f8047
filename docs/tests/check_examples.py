"""Every example of the documentation's pages compiles with vorla, and every
entry of the language reference has an example of its own.

An example is a <pre class="vrl"> block of a page under docs/ (its text
HTML-escaped). A block followed at once by <pre class="output"> is also run,
and must print exactly that text. A block with data-error="E-124" must fail
to compile or to run with that message; one with data-message="TEXT" (a
module's message, such as "TRNS: No solution available.") is run and must
print that text. Examples run with the folder of vorla first on the search
path. A <pre class="data" title="NAME">
block before an example is written as the file NAME beside it.

An entry of the reference is an anchor with a title (the words it puts in
the index: a statement, an operator, a type, a built-in function); its
example lies between it and the next such anchor.

The examples of the modules' references (docs/modules/NAME.ref, read by
docs/tools/modref.py) are checked the same way: "@example error=KEY",
"message=TEXT" and "args=A=1" as the attributes above, "@output" as the
output block, "@data FILE" as a data block.

usage: check_examples.py DOCS_DIR VORLA WORK_DIR
"""
import html
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import modref  # noqa: E402

BLOCK = re.compile(r'<pre\s+class="(vrl|output|data)"([^>]*)>(.*?)</pre>', re.S)
ATTR = re.compile(r'([a-z-]+)="([^"]*)"')
ENTRY = re.compile(r'<a\s+name="[^"]+"\s+title="([^"]*)"')


def entries_without_example(path):
    """The titles of the page's entries that have no example of their own."""
    text = open(path, encoding="utf-8").read()
    anchors = list(ENTRY.finditer(text))
    missing = []
    for i, m in enumerate(anchors):
        end = anchors[i + 1].start() if i + 1 < len(anchors) else len(text)
        if '<pre class="vrl"' not in text[m.end():end]:
            missing.append(html.unescape(m.group(1)))
    return missing


def examples(path):
    text = open(path, encoding="utf-8").read()
    out, data = [], {}
    blocks = list(BLOCK.finditer(text))
    for i, m in enumerate(blocks):
        kind, attrs, body = m.group(1), dict(ATTR.findall(m.group(2))), html.unescape(m.group(3))
        if kind == "data":
            data[attrs["title"]] = body
        elif kind == "vrl":
            expect = None
            if i + 1 < len(blocks) and blocks[i + 1].group(1) == "output" \
                    and text[m.end():blocks[i + 1].start()].strip() == "":
                expect = html.unescape(blocks[i + 1].group(3))
            line = text.count("\n", 0, m.start()) + 1
            out.append((line, body, expect, attrs.get("data-error"), attrs.get("data-args", ""), dict(data),
                        html.unescape(attrs["data-message"]) if "data-message" in attrs else None))
    return out


def ref_examples(path):
    """The examples of a module's reference, as examples() gives them."""
    ref = modref.read(path)
    entries = [ref.intro] + sorted(set(ref.functions.values()) | set(ref.consts.values())
                                   | set(ref.types.values()) | set(ref.params.values()),
                                   key=lambda e: e.line)
    out = []
    for e in entries:
        for ex in e.examples:
            out.append((ex.line, modref.example_text(ex), modref.output_text(ex), ex.attrs.get("error"),
                        ex.attrs.get("args", "").replace(",", " "), ex.data, ex.attrs.get("message")))
    return out


def main():
    docs, vorla, work = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    os.makedirs(work, exist_ok=True)
    failures, count = [], 0
    # vorla on the search path, as an installation has it: a model that
    # connects to an instance (vljobs' connect(I, "")) starts "vorla -ra"
    env = dict(os.environ, PATH=os.path.dirname(vorla) + os.pathsep + os.environ.get("PATH", ""))
    for folder in ("guide", "reference", "messages", "modules"):
        d = os.path.join(docs, folder)
        if not os.path.isdir(d):
            continue
        for name in sorted(os.listdir(d)):
            if name.endswith(".html"):
                found = examples(os.path.join(d, name))
            elif name.endswith(".ref"):
                found = ref_examples(os.path.join(d, name))
            else:
                continue
            for line, source, expect, error, args, data, message in found:
                count += 1
                where = "%s/%s:%d" % (folder, name, line)
                wd = os.path.join(work, "%s-%s-%d" % (folder, name.replace(".", "-"), line))
                os.makedirs(wd, exist_ok=True)
                for fname, body in data.items():
                    with open(os.path.join(wd, fname), "w", encoding="utf-8") as f:
                        f.write(body)
                with open(os.path.join(wd, "example.vrl"), "w", encoding="utf-8") as f:
                    f.write(source)
                run = expect is not None or error is not None or message is not None
                cmd = [vorla] + ([] if run else ["-c"]) + ["example.vrl"] + args.split()
                p = subprocess.run(cmd, cwd=wd, capture_output=True, text=True, timeout=120, env=env)
                said = p.stdout + p.stderr
                if message:
                    if message not in said:
                        failures.append("%s: expected %r, got rc %d:\n%s" % (where, message, p.returncode, said))
                elif error:
                    if not re.search(r"Vorla: %s[ :]" % re.escape(error), said):
                        failures.append("%s: expected %s, got rc %d:\n%s" % (where, error, p.returncode, said))
                elif p.returncode != 0:
                    failures.append("%s: rc %d:\n%s" % (where, p.returncode, said))
                elif expect is not None and p.stdout != expect:
                    failures.append("%s: printed\n%s\nnot\n%s" % (where, p.stdout, expect))
    ref = os.path.join(docs, "reference")
    for name in sorted(os.listdir(ref)):
        if name.endswith(".html") and name != "index.html":
            for title in entries_without_example(os.path.join(ref, name)):
                failures.append("reference/%s: %s has no example of its own" % (name, title))
    for f in failures:
        print("FAIL " + f)
    print("%d examples, %d failed" % (count, len(failures)))
    sys.exit(1 if failures or count == 0 else 0)


if __name__ == "__main__":
    main()
