#!/usr/bin/env python3
"""Reads file paths, one a line, and prints what Python's Expat binding says
of each: <path> TAB ok, <path> TAB unknown (an encoding the binding
cannot decode), or <path> TAB err TAB <line> TAB <Expat's message>.
External entities are not read, as the XML module reads none."""
import sys
import xml.parsers.expat as expat

for line in sys.stdin:
    path = line.rstrip("\n")
    p = expat.ParserCreate()
    p.SetParamEntityParsing(expat.XML_PARAM_ENTITY_PARSING_NEVER)
    try:
        with open(path, "rb") as f:
            p.ParseFile(f)
        print(path + "\tok")
    except expat.ExpatError as e:
        print("\t".join([path, "err", str(e.lineno), expat.ErrorString(e.code)]))
    except ValueError:  # an encoding the binding does not decode
        print(path + "\tunknown")
