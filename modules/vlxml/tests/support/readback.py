#!/usr/bin/env python3
"""Reads a saved document with Python's minidom and prints, one line each
as JSON strings, what the tests compare: for every element in document
order its name, then each attribute (name, value), then each child as
kind and data (text and CDATA merged into one "text" value, as XML holds
them)."""
import json
import sys
import xml.dom.minidom

doc = xml.dom.minidom.parse(sys.argv[1])


def walk(e):
    print(json.dumps(["element", e.tagName]))
    for k in sorted(e.attributes.keys()):
        print(json.dumps(["attr", k, e.getAttribute(k)]))
    text = None
    for c in e.childNodes:
        if c.nodeType in (c.TEXT_NODE, c.CDATA_SECTION_NODE):
            text = (text or "") + c.data
            continue
        if text is not None:
            print(json.dumps(["text", text]))
            text = None
        if c.nodeType == c.COMMENT_NODE:
            print(json.dumps(["comment", c.data]))
        elif c.nodeType == c.PROCESSING_INSTRUCTION_NODE:
            print(json.dumps(["pi", c.target, c.data]))
        elif c.nodeType == c.ELEMENT_NODE:
            walk(c)
    if text is not None:
        print(json.dumps(["text", text]))


walk(doc.documentElement)
