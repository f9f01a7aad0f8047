#!/usr/bin/env python3
"""Prints the events Python's xml.sax reports for a file, in the form the
event-parsing test model prints its own: O[name][attr=value]... for a start
tag, C for an end tag, 1[...] for text, 2[...] for a CDATA section, 3[...]
for comments, P[target][data] for a processing instruction, then
"result 0"; on a parse error the events before it, "result 1" and a line
"error (line,column): message". Text between two other events is one event (the parser may
split it), adjacent comments are one event, empty ones none. Arguments:
file, trim option (1: white space cut off both ends of texts, blank texts
dropped)."""
import sys
import xml.sax
import xml.sax.handler

WS = " \t\n\v\f\r"
out = sys.stdout.buffer
trim = sys.argv[2] == "1"


class Events(xml.sax.handler.ContentHandler, xml.sax.handler.LexicalHandler):
    def __init__(self):
        super().__init__()
        self.kind, self.buf = None, ""

    def pend(self, kind, data):
        if self.kind != kind:
            self.flush()
            self.kind = kind
        self.buf += data

    def flush(self):
        kind, data = self.kind, self.buf
        self.kind, self.buf = None, ""
        if kind is None:
            return
        if trim and kind == "1":
            data = data.strip(WS)
        if data:
            out.write((kind + "[" + data + "]\n").encode("utf-8"))

    def startElement(self, name, attrs):
        self.flush()
        line = "O[" + name + "]" + "".join("[%s=%s]" % (k, attrs[k]) for k in attrs.getNames())
        out.write((line + "\n").encode("utf-8"))

    def endElement(self, name):
        self.flush()
        out.write(b"C\n")

    def characters(self, data):
        self.pend("2" if self.kind == "2" else "1", data)

    def startCDATA(self):
        self.flush()
        self.kind = "2"

    def endCDATA(self):
        self.kind = "2"
        self.flush()

    def comment(self, data):
        self.pend("3", data)

    def processingInstruction(self, target, data):
        self.flush()
        out.write(("P[" + target + "][" + data + "]\n").encode("utf-8"))

    def endDocument(self):
        self.flush()

    def startDTD(self, *a): pass
    def endDTD(self): pass


h = Events()
p = xml.sax.make_parser()
p.setContentHandler(h)
p.setProperty(xml.sax.handler.property_lexical_handler, h)
try:
    p.parse(sys.argv[1])
    out.write(b"result 0\n")
except xml.sax.SAXParseException as e:
    out.write(("result 1\nerror (%d,%d): %s\n" % (e.getLineNumber(), e.getColumnNumber(),
                                                 e.getMessage())).encode("utf-8"))
