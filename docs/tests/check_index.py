"""The documentation book's index covers every word a modeller can ask
about, and every entry (and every link of a page) leads to a page and an
anchor of the book.

Needed in the index: each keyword of the compiler's keyword table, each
function, procedure and constant of the compiler's built-in tables (the
"builtin" lines of doctables: streams and clocks as fopen, getclock,
publish, F_INPUT; numbers and texts as abs, strfmt; sets and lists as
getsize, maxlist; constraints as getcoeff, sethidden; solutions and
problems as getsol, exportprob, EP_MAX), each word
the editor colours as a built-in or an operator (the IDE's word lists in
ide/shell/core/lexer.cpp, in lower case), each function, procedure and
control parameter of every module's table, and each message key of the
compiler's and the runtime's message tables (E-121, W-140). A module's name
may be listed as "name (module)" when an earlier page holds the plain name.
Each message's page carries its explanation (docs/messages/KEY.html: what
causes it, and what to do), so that a message added to a table without one
is caught here. Each parameter that docs/modules/params.tsv describes shows
that text on its module's page, and every parameter of every module says
what it does there (from the module's own table, or from params.tsv). Each message of the modules' own message
tables (modules/NAME/NAME_msgs.h: "TRNS: No solution available.") has an
index entry, its text as printed with "..." for each value it names, and
its page carries its explanation (docs/messages/NAME.html); a page says
what "..." stands for exactly when its message names a value.

usage: check_index.py BOOK.htb DOCTABLES.tsv SOURCE_DIR
"""
import glob
import html
import os
import posixpath
import re
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from mkbook import message_key, module_messages  # noqa: E402

ENTRY = re.compile(r'<param name="Name" value="([^"]*)"><param name="Local" value="([^"]*)">')


def editor_words(source):
    text = open(source + "/ide/shell/core/lexer.cpp", encoding="utf-8").read()
    words = set()
    for name in ("kVorlaKeywords", "kVorlaOperators"):
        m = re.search(r"const char \*const %s =\s*((?:\"[^\"]*\"\s*)+);" % name, text)
        joined = "".join(re.findall(r'"([^"]*)"', m.group(1)))
        for w in joined.split("\\n"):
            if re.match(r"^[a-z][a-z_0-9 ]*$", w):
                words.add(w)
    return words


def main():
    book, tables, source = sys.argv[1:4]
    z = zipfile.ZipFile(book)
    names = set(z.namelist())
    index = {}
    for name, local in ENTRY.findall(z.read("documentation.hhk").decode("utf-8")):
        index[html.unescape(name)] = html.unescape(local)
    failures = []
    # every entry leads to a page and to its anchor
    for key, local in sorted(index.items()):
        page, _, anchor = local.partition("#")
        if page not in names:
            failures.append("%s: page %s is not in the book" % (key, page))
        elif anchor and not re.search(r'<a\s+name="%s"' % re.escape(html.escape(anchor)),
                                      z.read(page).decode("utf-8")):
            failures.append("%s: no anchor %s in %s" % (key, anchor, page))
    # every link of every page leads to a page of the book and its anchor
    for page in sorted(n for n in names if n.endswith(".html")):
        text = z.read(page).decode("utf-8")
        for href in re.findall(r'href="([^"]+)"', text):
            href = html.unescape(href)
            if re.match(r"^[a-z]+:", href):
                continue
            target, _, anchor = href.partition("#")
            target = posixpath.normpath(posixpath.join(posixpath.dirname(page), target)) if target else page
            if target not in names:
                failures.append("%s: link %s leads to no page" % (page, href))
            elif anchor and not re.search(r'<a\s+name="%s"' % re.escape(html.escape(anchor)),
                                          z.read(target).decode("utf-8")):
                failures.append("%s: link %s leads to no anchor" % (page, href))
    needed = set()
    for row in (l.rstrip("\n").split("\t") for l in open(tables, encoding="utf-8") if l.strip()):
        if row[0] in ("keyword", "builtin"):
            needed.add((row[1], None))
        elif row[0] == "message" and (row[1], None) not in needed:
            needed.add((row[1], None))
            explained = "messages/%s.html" % row[1]
            if explained in names and "<h3>What to do</h3>" not in z.read(explained).decode("utf-8"):
                failures.append("%s: the page has no explanation (docs/messages/%s.html)" % (row[1], row[1]))
        elif row[0] in ("function", "param"):
            needed.add((row[2], row[1]))
        if row[0] == "param":
            page = "modules/%s.html" % row[1]
            said = re.search(r'<a name="p-%s"></a><b>[^<]*</b>: [^<]*</dt><dd>(.*?)</dd>' % re.escape(row[2]),
                             z.read(page).decode("utf-8"), re.S) if page in names else None
            if not said or not said.group(1).strip():
                failures.append("%s: %s does not say what it does (the module's table or docs/modules/params.tsv)"
                                % (row[2], page))
    needed |= {(w, None) for w in editor_words(source)}
    headers = sorted(glob.glob(source + "/modules/*/*_msgs.h"))
    if not headers:
        failures.append("no message table of a module (modules/*/*_msgs.h)")
    for module, name, text in module_messages(headers):
        needed.add((message_key(text), None))
        local = index.get(message_key(text))
        if local in names and (message_key(text) == text) == ("stands for what the message names" in
                                                             z.read(local).decode("utf-8")):
            failures.append("%s: the page %s a value the message does not %s" % (
                name, *(("explains", "name") if message_key(text) == text else ("leaves out", "leave out"))))
        if local in names and "<h3>What to do</h3>" not in z.read(local).decode("utf-8"):
            failures.append("%s: the page has no explanation (docs/messages/%s.html)" % (name, name))
    for line in open(source + "/docs/modules/params.tsv", encoding="utf-8"):
        if line.strip() and not line.startswith("#"):
            module, name, text = line.rstrip("\n").split("\t")
            shown = '<a name="p-%s"></a><b>%s</b>: [^<]*</dt><dd>%s</dd>' % (name, name, re.escape(text))
            page = "modules/%s.html" % module
            if page not in names or not re.search(shown, z.read(page).decode("utf-8")):
                failures.append("%s: %s does not say what it does as docs/modules/params.tsv does" % (name, page))
    for key, module in sorted(needed, key=lambda kv: (kv[0], kv[1] or "")):
        if key in index or (module and "%s (%s)" % (key, module) in index):
            continue
        failures.append("no index entry for %s%s" % (key, " (module %s)" % module if module else ""))
    for f in failures:
        print("FAIL " + f)
    print("%d index entries, %d needed words, %d failures" % (len(index), len(needed), len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
