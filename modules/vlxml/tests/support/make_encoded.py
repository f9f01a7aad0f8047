#!/usr/bin/env python3
"""Writes one document in several encodings for the loading test: for each
row NAME CODEC DECLARED CHARS, the file NAME.xml holds
<?xml version="1.0" encoding="DECLARED"?><r a="CHARS">CHARS text</r> and
a line more, encoded with CODEC (Python's "utf-16" codec writes a byte-order
mark; "utf-16-le" without one), and NAME.want the same document in UTF-8
with the declaration naming UTF-8. Argument: the folder."""
import os
import sys

rows = [
    ("utf8", "utf-8", "UTF-8", "\u00e9\u20ac\u0416\u65e5"),
    ("utf16bom", "utf-16", "UTF-16", "\u00e9\u20ac\u0416\u65e5"),
    ("utf16be", "utf-16-be", "UTF-16", "\u00e9\u20ac\u0416\u65e5"),
    ("utf16le", "utf-16-le", "UTF-16", "\u00e9\u20ac\u0416\u65e5"),
    ("latin1", "latin-1", "ISO-8859-1", "\u00e9\u00fc\u00df"),
    ("cp1252", "cp1252", "windows-1252", "\u00e9\u20ac\u2019"),
    ("koi8r", "koi8-r", "KOI8-R", "\u0416\u0436\u042f"),
    ("sjis", "shift_jis", "Shift_JIS", "\u65e5\u672c\u8a9e"),
]
for name, codec, declared, chars in rows:
    body = '<r a="%s">%s text</r>\n<!-- %s -->\n' % (chars, chars, chars)
    doc = '<?xml version="1.0" encoding="%s"?>' % declared + body
    if codec == "utf-16-be":
        data = b"\xfe\xff" + doc.encode(codec)
    else:
        data = doc.encode(codec)
    with open(os.path.join(sys.argv[1], name + ".xml"), "wb") as f:
        f.write(data)
    want = '<?xml version="1.0" encoding="UTF-8"?>' + body
    with open(os.path.join(sys.argv[1], name + ".want"), "wb") as f:
        f.write(want.encode("utf-8"))
    print(name)
