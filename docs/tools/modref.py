"""Reads a module's reference source, docs/modules/NAME.ref.

A .ref file is a list of entries, each opened by a line that starts with
"@" in its first column; every other line belongs to the entry or field
above it. Pages (HTML) are written as text lines; a model, its output and
its data files are written as they are (not HTML-escaped).

  @intro                     what the module is for (HTML), up to the next "@"
  @function NAME             an entry of a function or procedure; the lines
                             below it say what it does (HTML)
  @arg TEXT                  one per argument, in order (HTML)
  @result TEXT               what a function returns and its values (HTML)
  @errors TEXT               the messages it can give (HTML)
  @see NAME NAME ...         related entries, by their index entry
  @data FILE                 a data file written beside the next example
  @example [error=KEY] [message=TEXT] [args=A=1,B=2]
                             a whole model (for @intro or the entry above)
  @output                    what the example above prints
  @const NAME [NAME ...]     what these constants mean (HTML)
  @type NAME                 what a value of the type holds, how it is made
  @param NAME TYPE           a control parameter the module accepts without
                             listing it among its parameters (HTML)
  # ...                      a comment (in the first column)

usage (as a module): read(path) -> Ref
"""
import re
import shlex


class Entry:
    def __init__(self, kind, name, line, extra=""):
        self.kind, self.name, self.line, self.extra = kind, name, line, extra
        self.text = []        # the purpose or meaning, HTML lines
        self.args = []
        self.result = None
        self.errors = None
        self.see = []
        self.examples = []    # Example

    def purpose(self):
        return "\n".join(self.text).strip()


class Example:
    def __init__(self, line, attrs, data):
        self.line, self.attrs, self.data = line, attrs, data
        self.source = []
        self.output = None    # list of lines, or None


class Ref:
    def __init__(self):
        self.intro = Entry("intro", "", 0)
        self.functions, self.consts, self.types, self.params = {}, {}, {}, {}


def _attrs(rest):
    out = {}
    for word in shlex.split(rest):
        key, _, value = word.partition("=")
        out[key] = value
    return out


def read(path):
    ref = Ref()
    entry, field, example, data, pending = ref.intro, None, None, {}, None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()

    def fail(n, why):
        raise SystemExit("%s:%d: %s" % (path, n, why))

    for n, line in enumerate(lines, 1):
        if line.startswith("#"):
            continue
        if not line.startswith("@"):
            if field is None:
                entry.text.append(line)
            elif field == "source":
                example.source.append(line)
            elif field == "output":
                example.output.append(line)
            elif field == "data":
                data[pending].append(line)
            elif field == "arg":
                entry.args[-1] += "\n" + line
            elif field == "see":
                entry.see += line.replace(",", " ").split()
            elif field in ("result", "errors"):
                setattr(entry, field, getattr(entry, field) + "\n" + line)
            continue
        word, _, rest = line[1:].partition(" ")
        rest = rest.strip()
        if word == "intro":
            entry, field = ref.intro, None
        elif word in ("function", "const", "type", "param"):
            names = rest.split()
            if not names:
                fail(n, "@%s without a name" % word)
            table = {"function": ref.functions, "const": ref.consts, "type": ref.types,
                     "param": ref.params}[word]
            if word == "param":
                names, extra = names[:1], " ".join(names[1:])
            else:
                extra = ""
            entry = Entry(word, names[0], n, extra)
            for name in names:
                if name in table:
                    fail(n, "%s %s twice" % (word, name))
                table[name] = entry
            entry.names = names
            field = None
        elif word == "arg":
            entry.args.append(rest)
            field = "arg"
        elif word in ("result", "errors"):
            setattr(entry, word, rest)
            field = word
        elif word == "see":
            entry.see += rest.replace(",", " ").split()
            field = "see"
        elif word == "data":
            pending = rest
            data[pending] = []
            field = "data"
        elif word == "example":
            example = Example(n + 1, _attrs(rest), {k: "\n".join(v) + "\n" for k, v in data.items()})
            data = {}
            entry.examples.append(example)
            field = "source"
        elif word == "output":
            if example is None or field != "source":
                fail(n, "@output not right after an example")
            example.output = []
            field = "output"
        else:
            fail(n, "unknown @%s" % word)
    return ref


def example_text(example):
    return "\n".join(example.source).rstrip("\n") + "\n"


def output_text(example):
    return None if example.output is None else "\n".join(example.output).rstrip("\n") + "\n"
