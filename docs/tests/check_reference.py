"""Every name a module gives a model is taught by its reference page.

For one module (or "runtime", the runtime's own control parameters) this
checks, against docs/modules/NAME.ref (read by docs/tools/modref.py) and
the built book:

- the module page has an introduction (when the module gives a model any
  name);
- each function and procedure of the module's table has an entry with a
  purpose, a text for every argument (as many as its longest overload
  takes), a result when an overload is a function, and an example (the
  examples test compiles and runs it);
- each constant says what it means and each type what it holds;
- the .ref describes no name the module lacks;
- each name docs/modules/names.tsv lists for the module (the names the
  module is to give a model, kept apart from the module's own table so that
  a name missing from the module shows) is in the module's table, or is a
  parameter the .ref describes as accepted without being listed, and has
  an index entry; each message it lists (the text as printed, "..." for a
  value) is in the module's message table, modules/NAME/NAME_msgs.h.

usage: check_reference.py BOOK.htb DOCTABLES.tsv DOCS_DIR MODULE
"""
import html
import os
import re
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import modref  # noqa: E402
from mkbook import message_key, module_messages  # noqa: E402

ENTRY = re.compile(r'<param name="Name" value="([^"]*)"><param name="Local" value="([^"]*)">')


def main():
    book, tables, docs, module = sys.argv[1:5]
    z = zipfile.ZipFile(book)
    index = {html.unescape(n) for n, _ in ENTRY.findall(z.read("documentation.hhk").decode("utf-8"))}
    rows = [l.rstrip("\n").split("\t") for l in open(tables, encoding="utf-8") if l.strip()]
    mine = [r for r in rows if len(r) > 2 and r[0] in ("function", "const", "type", "param") and r[1] == module]
    path = os.path.join(docs, "modules", module + ".ref")
    ref = modref.read(path) if os.path.exists(path) else modref.Ref()
    failures = []
    if module != "runtime" and mine and not ref.intro.purpose():
        failures.append("%s: no introduction (@intro in docs/modules/%s.ref)" % (module, module))
    funcs = {}
    for r in mine:
        if r[0] == "function":
            funcs.setdefault(r[2], []).append(r)
    for name in sorted(funcs, key=str.lower):
        e = ref.functions.get(name)
        if e is None:
            failures.append("%s: no entry" % name)
            continue
        missing = []
        if not e.purpose():
            missing.append("a purpose")
        arity = max(len(r[4].split(",")) if r[4] else 0 for r in funcs[name])
        if len(e.args) < arity:
            missing.append("a text for each of its %d arguments (has %d)" % (arity, len(e.args)))
        if any(r[5] == "func" for r in funcs[name]) and not e.result:
            missing.append("a result")
        if not e.examples:
            missing.append("an example")
        if missing:
            failures.append("%s: no %s" % (name, ", no ".join(missing)))
    have = {(r[0], r[2]) for r in mine}
    for kind, table in (("const", ref.consts), ("type", ref.types)):
        for r in mine:
            if r[0] == kind and (r[2] not in table or not table[r[2]].purpose()):
                failures.append("%s: the %s does not say what it %s" % (r[2], "constant" if kind == "const" else "type",
                                                                       "means" if kind == "const" else "holds"))
    for kind, table in (("function", ref.functions), ("const", ref.consts), ("type", ref.types)):
        for name in sorted(table):
            if (kind, name) not in have:
                failures.append("%s: docs/modules/%s.ref describes a %s the module does not have" % (name, module, kind))
    unlisted = {n for n in ref.params if ("param", n) not in have}
    table = os.path.join(docs, "..", "modules", module, module + "_msgs.h")
    printed = {message_key(t) for _, _, t in module_messages([table])} if os.path.exists(table) else set()
    for line in open(os.path.join(docs, "modules", "names.tsv"), encoding="utf-8"):
        if not line.strip() or line.startswith("#"):
            continue
        m, kind, name = line.rstrip("\n").split("\t")
        if m != module:
            continue
        if kind == "message":
            name = name.replace("\\n", "\n")
            if name not in printed:
                failures.append("%s: not in the module's message table (modules/%s/%s_msgs.h)" % (name, module, module))
        elif module != "runtime" and (kind, name) not in have and not (kind == "param" and name in unlisted):
            failures.append("%s: the module has no %s %s" % (name, kind, name))
        if name not in index and "%s (%s)" % (name, module) not in index:
            failures.append("%s: no index entry" % name)
    for f in failures:
        print("FAIL %s: %s" % (module, f))
    print("%s: %d names of the module's table, %d functions and procedures, %d failures"
          % (module, len(mine), len(funcs), len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
