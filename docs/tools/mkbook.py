"""Makes the documentation help book (documentation.htb) from docs/.

The hand-written pages (guide/, reference/) are copied as they are; the
pages of the modules and of the messages are generated from the tables that
doctables prints (the modules' own descriptions, the compiler's and the
runtime's message tables), each message page taking the hand-written
explanation docs/messages/<KEY>.html when there is one, each module
parameter the line of docs/modules/params.tsv that says what it does. The index (.hhk)
holds every anchor of a hand-written page that carries a title (the title is
the keyword, several separated by "|"), every function, procedure, parameter,
type, constant and driver of every module, and every message key; a keyword
already taken by an earlier page is listed again as "keyword (module)". The
contents (.hhc) follow the folders and file names. Everything is sorted, and
the zip's entries carry a fixed time, so the same sources give the same book.

The modules' own messages (texts such as "TRNS: Out of memory error.") are
read from each module's message table, modules/NAME/NAME_msgs.h (a #define
per text, the module prints them by these names): each gets a page, with
the explanation docs/messages/<NAME>.html when there is one, and an index
entry that is its text as printed (a value shown as "...").

A module's reference, docs/modules/NAME.ref (read by modref.py), gives its
introduction and what each function and procedure does, its arguments,
result, errors, an example and the entries to see also; what each constant
means and each type holds; and the control parameters the module accepts
without listing them. A "see also" name that leads nowhere stops the build.

usage: mkbook.py DOCS_DIR TABLES_TSV OUT_HTB [MODULE_MSGS_H ...]
"""
import html
import io
import os
import re
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import modref  # noqa: E402

MSG_DEFINE = re.compile(r'^#define\s+(\w+)\s+((?:"(?:[^"\\\n]|\\.)*"\s*)+)$', re.M)

ANCHOR = re.compile(r'<a\s+name="([^"]+)"(?:\s+title="([^"]*)")?', re.I)
TITLE = re.compile(r"<title>(.*?)</title>", re.I | re.S)
# the language's operators by the names modules give them in their tables
OPERATORS = {
    "@+": "+", "@-": "- (unary and binary)", "@*": "*", "@/": "/", "@^": "^", "@d": "div", "@m": "mod",
    "@a": "and", "@o": "or", "@n": "not", "@l": "<=", "@g": ">=", "@=": "=",
    "@:": ":=", "@P": "+=", "@M": "-=", "@&": "a copy (a named value used in an expression)",
    "@_": "a value written as a statement (stated in the problem)",
    "@0": "the zero value a sum over these values starts from",
}


def page(title, body, up):
    return ('<!DOCTYPE html>\n<html lang="en">\n<head>\n'
            '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">\n'
            "<title>%s</title>\n</head>\n<body>\n%s\n<hr>\n<p>%s</p>\n</body>\n</html>\n"
            % (html.escape(title, quote=False), body, up))


NAV = ('<a href="../guide/index.html">Guide</a> | <a href="../reference/index.html">Language</a> | '
       '<a href="../modules/index.html">Modules</a> | <a href="../messages/index.html">Messages</a>')


def attr(text):
    """A text as an attribute value: the help viewer reads &amp;, &lt;, &gt; and
    &quot; there, but not every numeric reference."""
    return html.escape(text, quote=False).replace('"', "&quot;")


def read_param_texts(docs):
    """The table docs/modules/params.tsv: (module, parameter) -> what it does."""
    texts = {}
    path = os.path.join(docs, "modules", "params.tsv")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                line = line.rstrip("\n")
                if not line or line.startswith("#"):
                    continue
                module, name, text = line.split("\t")
                if (module, name) in texts:
                    raise SystemExit("mkbook: %s:%d: %s.%s described twice" % (path, n, module, name))
                texts[(module, name)] = text
    return texts


def read_tables(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line:
                rows.append(line.split("\t"))
    return rows


def module_messages(headers):
    """(module, name, text) of each message of the modules' message tables,
    the text as printed (escapes read, the line end dropped)."""
    out = []
    for path in headers:
        module = os.path.basename(os.path.dirname(os.path.abspath(path)))
        for m in MSG_DEFINE.finditer(open(path, encoding="utf-8").read()):
            raw = "".join(re.findall(r'"((?:[^"\\\n]|\\.)*)"', m.group(2)))
            text = raw.encode("utf-8").decode("unicode_escape").rstrip("\n")
            out.append((module, m.group(1), text))
    return out


def message_key(text):
    """A module message's index entry: its text, each value it names as ...."""
    return re.sub(r"%-?[0-9.*]*l?[sdufgXxpc]", "...", text).replace("%%", "%")


def show_format(fmt):
    """A message format as the reader sees it: the place of each value."""
    t = html.escape(fmt, quote=False)
    t = re.sub(r"%-?[0-9]*(?:\.(?:[0-9]+|\*))?l?[sdufgXxpc]", "<i>&hellip;</i>", t)
    return t.replace("%%", "%")


SEE = re.compile(r"\x00see:([^:\x00]*):([^\x00]*)\x00")


def show_example(ex):
    attrs = "".join(' data-%s="%s"' % (k, attr(v)) for k, v in sorted(ex.attrs.items()))
    out = []
    for fname, body in sorted(ex.data.items()):
        out.append('<pre class="data" title="%s">%s</pre>' % (attr(fname), html.escape(body, quote=False)))
    out.append('<pre class="vrl"%s>%s</pre>' % (attrs, html.escape(modref.example_text(ex), quote=False)))
    if ex.output is not None:
        out.append("<p>It prints:</p>")
        out.append('<pre class="output">%s</pre>' % html.escape(modref.output_text(ex), quote=False))
    elif "message" in ex.attrs:
        out.append("<p>It prints <code>%s</code>.</p>" % html.escape(ex.attrs["message"]))
    elif "error" in ex.attrs:
        out.append('<p>It stops with <a href="../messages/%s.html">%s</a>.</p>'
                   % (attr(ex.attrs["error"]), html.escape(ex.attrs["error"])))
    return "\n".join(out)


def show_entry(e, module):
    """The text of a reference entry below its name and signatures."""
    out = []
    if e.purpose():
        out.append("<dd><p>%s</p>" % e.purpose())
    else:
        out.append("<dd>")
    if e.args:
        out.append("<p>Arguments, in order:</p>\n<ol>%s</ol>" % "".join("<li>%s</li>" % a for a in e.args))
    if e.result:
        out.append("<p><b>Result</b>: %s</p>" % e.result)
    if e.errors:
        out.append("<p><b>Errors</b>: %s</p>" % e.errors)
    for ex in e.examples:
        out.append(show_example(ex))
    if e.see:
        out.append("<p><b>See also</b>: %s</p>" % ", ".join("\x00see:%s:%s\x00" % (module, n) for n in e.see))
    out.append("</dd>")
    return "\n".join(out)


class Book:
    def __init__(self):
        self.files = {}      # name in the book -> text
        self.index = {}      # keyword -> "page#anchor"
        self.contents = []   # (level, name, local)
        self.refs = {}       # module -> modref.Ref

    def see_also(self):
        """Each "see also" name of a module page made a link: a function of
        the same module to its entry, any other name to its index entry."""
        def link(m):
            module, name = m.group(1), m.group(2)
            ref = self.refs.get(module)
            if ref is not None and name in ref.functions:
                target = "#f-" + name
            else:
                local = self.index.get("%s (%s)" % (name, module)) or self.index.get(name)
                if local is None:
                    raise SystemExit("mkbook: modules/%s.ref: see also %r leads nowhere" % (module, name))
                target = "../" + local
            return '<a href="%s">%s</a>' % (attr(target), html.escape(name))
        for local in sorted(self.files):
            if "\x00see:" in self.files[local]:
                self.files[local] = SEE.sub(link, self.files[local])

    def add_key(self, key, local, qualifier=None):
        if key not in self.index:
            self.index[key] = local
            return
        if qualifier:
            q = "%s (%s)" % (key, qualifier)
            if q not in self.index:
                self.index[q] = local

    def hand_pages(self, docs, folder):
        d = os.path.join(docs, folder)
        pages = []
        for name in sorted(os.listdir(d)):
            if not name.endswith(".html"):
                continue
            text = open(os.path.join(d, name), encoding="utf-8").read()
            local = folder + "/" + name
            self.files[local] = text
            m = TITLE.search(text)
            pages.append((name, m.group(1).strip() if m else name))
            for anchor, title in ANCHOR.findall(text):
                for key in (title or "").split("|"):
                    key = html.unescape(key.strip())
                    if not key:
                        continue
                    if key in self.index:
                        raise SystemExit("mkbook: keyword %r twice (%s and %s#%s)"
                                         % (key, self.index[key], local, anchor))
                    self.index[key] = local + "#" + anchor
        return pages

    def modules(self, rows, docs):
        mods = [r for r in rows if r[0] == "module"]
        texts = read_param_texts(docs)
        unknown = sorted(set(texts) - {(r[1], r[2]) for r in rows if r[0] == "param"})
        if unknown:
            raise SystemExit("mkbook: docs/modules/params.tsv describes parameters no module has: "
                             + ", ".join("%s.%s" % k for k in unknown))
        items = {}
        for r in rows:
            if r[0] in ("const", "function", "operator", "type", "param", "driver"):
                items.setdefault(r[1], []).append(r)
        listing = []
        for m in mods:
            name, version, needs = m[1], m[2], m[3] if len(m) > 3 else ""
            local = "modules/%s.html" % name
            self.add_key(name, local)
            rs = items.get(name, [])
            body = ["<h2>Module %s</h2>" % html.escape(name),
                    "<p>Version %s. A model uses it with <code>uses \"%s\"</code>.%s</p>"
                    % (html.escape(version), html.escape(name),
                       (" It needs " + ", ".join("<code>%s</code>" % html.escape(n) for n in needs.split())
                        + ", which it loads itself.") if needs else "")]
            refpath = os.path.join(docs, "modules", name + ".ref")
            ref = modref.read(refpath) if os.path.exists(refpath) else modref.Ref()
            self.refs[name] = ref
            if ref.intro.purpose():
                body.append(ref.intro.purpose())
            for ex in ref.intro.examples:
                body.append(show_example(ex))
            body.append("<p>The lists below are made from the module's own description, as the "
                        "compiler reads it: every name the module gives a model is here.</p>")
            def meaning(table, key):
                e = table.get(key)
                return (": " + e.purpose()) if e and e.purpose() else ""
            self.section(body, "Types", [r for r in rs if r[0] == "type"], local, name, "t",
                         lambda r: "<code>%s</code>%s" % (html.escape(r[2]), meaning(ref.types, r[2])))
            self.section(body, "Constants", [r for r in rs if r[0] == "const"], local, name, "c",
                         lambda r: "<code>%s</code>: %s = <code>%s</code>%s"
                         % (html.escape(r[2]), html.escape(r[3]), html.escape(r[4]),
                            meaning(ref.consts, r[2])))
            funcs = {}
            for r in rs:
                if r[0] == "function":
                    funcs.setdefault(r[2], []).append(r)
            if funcs:
                body.append("<h3>Functions and procedures</h3>\n<dl>")
                for fname in sorted(funcs, key=str.lower):
                    body.append('<dt><a name="f-%s"></a><b>%s</b></dt>'
                                % (html.escape(fname), html.escape(fname)))
                    for r in funcs[fname]:
                        params = "(%s)" % html.escape(r[4]) if r[4] else ""
                        if r[5] == "proc":
                            body.append("<dd><code>procedure %s%s</code></dd>" % (html.escape(fname), params))
                        else:
                            body.append("<dd><code>function %s%s: %s</code></dd>"
                                        % (html.escape(fname), params, html.escape(r[3])))
                    if fname in ref.functions:
                        body.append(show_entry(ref.functions[fname], name))
                    self.add_key(fname, local + "#f-" + fname, name)
                body.append("</dl>")
            ops = [r for r in rs if r[0] == "operator"]
            if ops:
                body.append("<h3>Operators</h3>\n<p>What the module's values do with the language's "
                            "operators: the operator, the operand types and the result.</p>\n<ul>")
                for r in ops:
                    body.append("<li><code>%s</code> on %s%s</li>"
                                % (html.escape(OPERATORS.get(r[2], r[2])),
                                   "<code>%s</code>" % html.escape(r[4]) if r[4] else "no operand",
                                   ": <code>%s</code>" % html.escape(r[3]) if r[3] else ""))
                body.append("</ul>")
            params = [r for r in rs if r[0] == "param"]
            listed = {r[2] for r in params}
            for pname, e in sorted(ref.params.items()):
                if pname not in listed:
                    params.append(["param", name, pname, e.extra, "rw",
                                   e.purpose() + " (The module accepts this parameter without listing it "
                                   "among its parameters.)"])
            if params:
                body.append("<h3>Control parameters</h3>\n<p>Read with <code>getparam(\"name\")</code>, "
                            "set with <code>setparam(\"name\", value)</code>; names in any case.</p>\n<dl>")
                for r in params:
                    access = {"r": "read only", "w": "write only", "rw": "read and write"}.get(r[4], "")
                    body.append('<dt><a name="p-%s"></a><b>%s</b>: %s, %s</dt><dd>%s</dd>'
                                % (html.escape(r[2]), html.escape(r[2]), html.escape(r[3]), access,
                                   texts.get((name, r[2])) or
                                   ((r[5] if r[2] in ref.params else html.escape(r[5]))
                                    if len(r) > 5 and r[5] else "")))
                    self.add_key(r[2], local + "#p-" + r[2], name)
                body.append("</dl>")
            self.section(body, "Input and output drivers", [r for r in rs if r[0] == "driver"], local, name, "d",
                         lambda r: "<code>\"%s:</code><i>file</i><code>\"</code>" % html.escape(r[2]))
            self.files[local] = page("Module " + name, "\n".join(body), NAV)
            listing.append((name, local))
        body = ["<h2>Modules</h2>", "<p>Each page lists everything a module gives a model: its types, "
                "constants, functions and procedures, operators, control parameters and drivers, made from "
                "the module's own description.</p>", "<ul>"]
        for name, local in listing:
            body.append('<li><a href="%s.html">%s</a></li>' % (name, html.escape(name)))
        body.append("</ul>")
        self.files["modules/index.html"] = page("Modules", "\n".join(body), NAV)
        return listing

    def section(self, body, heading, rs, local, module, prefix, text):
        if not rs:
            return
        body.append("<h3>%s</h3>\n<ul>" % heading)
        for r in rs:
            body.append('<li><a name="%s-%s"></a>%s</li>' % (prefix, html.escape(r[2]), text(r)))
            self.add_key(r[2], "%s#%s-%s" % (local, prefix, r[2]), module)
        body.append("</ul>")

    def messages(self, rows, docs):
        by_key = {}
        for r in rows:
            if r[0] == "message":
                by_key.setdefault(r[1], []).append(r)
        for key, rs in by_key.items():
            local = "messages/%s.html" % key
            kind = "warning" if rs[0][2] == "W" else "error"
            src = rs[0][4]
            body = ["<h2>%s</h2>" % key,
                    "<p>A%s %s of the %s:</p>" % ("" if kind == "warning" else "n", kind,
                                                  "compiler" if src == "compiler" else "runtime (while the model runs)")]
            # the driver's own messages (300 and up) have no place in the source
            located = src == "compiler" and int(rs[0][3]) < 300
            where = " at (<i>line</i>,<i>column</i>) of `<i>file</i>'" if located else ""
            for r in rs:
                body.append("<blockquote><code>Vorla: %s%s: %s.</code></blockquote>" % (key, where, show_format(r[5])))
            valued = any(show_format(r[5]) != html.escape(r[5], quote=False).replace("%%", "%") for r in rs)
            body.append("<p>%sThe text is from the %s's message table.</p>"
                        % ("(<i>&hellip;</i> stands for what the message names.) " if valued else "", src))
            note = os.path.join(docs, "messages", key + ".html")
            if os.path.exists(note):
                body.append(open(note, encoding="utf-8").read())
            else:
                body.append("<p>No longer explanation is written for this message: its text names what was "
                            "wrong, %s.</p>" % ("and the message the place in the model" if src == "compiler" else
                                                "and the line after it (\"Vorla: Error located at line ...\") "
                                                "the statement that was running"))
            self.files[local] = page(key, "\n".join(body), NAV)
            self.index[key] = local
        def order(k):
            return (k[0] != "E", int(k[2:]))
        body = ["<h2>Messages</h2>",
                "<p>The compiler and the runtime print a message as "
                "<code>Vorla: E-124 at (12,5) of `model.vrl': ...</code>: the letter is E for an error "
                "and W for a warning, the number leads to its page below (in the IDE, right-click the "
                "line in the Build list and choose <b>Help on error</b>). Compiler messages are numbered "
                "100 to 399, runtime messages below 100 and from 350 on. The modules print their own messages "
                "with their own prefix (<code>TRNS: No solution available.</code>); they follow, by module.</p>"]
        for title, src in (("The compiler's messages", "compiler"), ("The runtime's messages", "runtime")):
            body.append("<h3>%s</h3>\n<ul>" % title)
            for key in sorted((k for k in by_key if by_key[k][0][4] == src), key=order):
                body.append('<li><a href="%s.html">%s</a>: %s</li>'
                            % (key, key, show_format(by_key[key][0][5])))
            body.append("</ul>")
        self.files["messages/index.html"] = page("Messages", "\n".join(body), NAV)
        return sorted(by_key, key=order)

    def module_messages(self, msgs, docs):
        """A page per message of the modules' tables, listed by module on the
        messages' index page; the contents entries (name, page)."""
        listing = []
        by_module = {}
        for module, name, text in msgs:
            by_module.setdefault(module, []).append((name, text))
        index_body = [self.files["messages/index.html"]]
        sections = []
        for module in sorted(by_module):
            sections.append("<h3>The messages of the module %s</h3>\n<ul>" % html.escape(module))
            for name, text in sorted(by_module[module], key=lambda nt: nt[1].lower()):
                local = "messages/%s.html" % name
                body = ["<h2>%s</h2>" % html.escape(message_key(text), quote=False),
                        '<p>A message of the module <a href="../modules/%s.html">%s</a>, printed while the model runs:</p>'
                        % (html.escape(module), html.escape(module)),
                        "<blockquote><code>%s</code></blockquote>" % show_format(text),
                        "<p>%sThe text is from the module's "
                        "message table (<code>%s</code> in <code>modules/%s/%s_msgs.h</code>).</p>"
                        % ("(<i>&hellip;</i> stands for what the message names.) " if message_key(text) != text else "",
                           html.escape(name), html.escape(module), html.escape(module))]
                note = os.path.join(docs, "messages", name + ".html")
                if os.path.exists(note):
                    body.append(open(note, encoding="utf-8").read())
                else:
                    body.append("<p>No longer explanation is written for this message: its text names what was "
                                "wrong, and the line after it (\"Vorla: Error located at line ...\") the statement "
                                "of the model that was running when the module printed it.</p>")
                self.files[local] = page(message_key(text), "\n".join(body), NAV)
                key = message_key(text)
                if key in self.index:
                    raise SystemExit("mkbook: message %r twice (%s and %s)" % (key, self.index[key], local))
                self.index[key] = local
                sections.append('<li><a href="%s.html">%s</a></li>' % (name, show_format(text)))
                listing.append((message_key(text), local))
            sections.append("</ul>")
        text = self.files["messages/index.html"]
        at = text.index("\n<hr>")
        self.files["messages/index.html"] = text[:at] + "\n" + "\n".join(sections) + text[at:]
        return listing

    def sitemap(self, entries, nested):
        out = ['<!DOCTYPE html>\n<html>\n<head>\n<meta name="GENERATOR" content="docs/tools/mkbook.py">\n'
               "</head>\n<body>\n<ul>"]
        for level, name, local in entries:
            item = ('<li><object type="text/sitemap"><param name="Name" value="%s">'
                    '<param name="Local" value="%s"></object>' % (attr(name), attr(local)))
            out.append(item + ("\n<ul>" if nested and level == 0 else "</li>"))
            if nested and level == 2:
                out.append("</ul></li>")
        out.append("</ul>\n</body>\n</html>\n")
        return "\n".join(out)


def main():
    docs, tables, out = sys.argv[1:4]
    msgs = module_messages(sys.argv[4:])
    rows = read_tables(tables)
    book = Book()
    ref = book.hand_pages(docs, "reference")
    guide = book.hand_pages(docs, "guide")
    mods = book.modules(rows, docs)
    keys = book.messages(rows, docs)
    modmsgs = book.module_messages(msgs, docs)
    book.see_also()
    # contents: one chapter per folder, its pages below it
    contents = []
    for chapter, folder, pages in (("Modeller's guide", "guide", guide), ("Language reference", "reference", ref)):
        contents.append((0, chapter, folder + "/index.html"))
        contents += [(1, t, folder + "/" + n) for n, t in pages if n != "index.html"]
        contents[-1] = (2,) + contents[-1][1:]
    contents.append((0, "Modules", "modules/index.html"))
    contents += [(1, n, l) for n, l in mods]
    contents[-1] = (2,) + contents[-1][1:]
    contents.append((0, "Messages", "messages/index.html"))
    contents += [(1, k, "messages/%s.html" % k) for k in keys]
    contents += [(1, k, local) for k, local in modmsgs]
    contents[-1] = (2,) + contents[-1][1:]
    book.files["documentation.hhc"] = book.sitemap(contents, True)
    index = sorted(book.index.items(), key=lambda kv: (kv[0].lower(), kv[0]))
    book.files["documentation.hhk"] = book.sitemap([(1, k, v) for k, v in index], False)
    book.files["documentation.hhp"] = (
        "[OPTIONS]\nCompatibility=1.1 or later\nCompiled file=documentation.htb\n"
        "Contents file=documentation.hhc\nIndex file=documentation.hhk\nDefault topic=guide/index.html\n"
        "Display compile progress=No\nLanguage=0x409 English (United States)\nTitle=Tarnel Help\n"
        "Charset=utf-8\n\n[FILES]\n" + "".join(n + "\n" for n in sorted(book.files) if n.endswith(".html")))
    # made whole in memory, then written to the book's file in one go
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        for name in sorted(book.files):
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, book.files[name].encode("utf-8"))
    with open(out, "wb") as f:
        f.write(data.getvalue())


if __name__ == "__main__":
    main()
