#!/usr/bin/env python3
"""Turn an MPS instance into a Vorla text data file.

The instance may be in fixed or free MPS form as long as its names hold no
blanks (fields are split at blanks). Sections read: NAME, OBJSENSE, ROWS
(N/L/G/E), COLUMNS (with MARKER INTORG/INTEND), RHS, RANGES, BOUNDS
(UP/LO/FX/FR/MI/PL/BV/LI/UI) and ENDATA. The first N row is the objective;
further N rows constrain nothing and are left out, as is every vector of a
second RHS, RANGES or BOUNDS set. The data file holds, under these labels:

  NAME      the instance name                      SENSE  "MIN" or "MAX"
  ROWS      the constraint rows, in file order     COLS   the columns, in file order
  ROWTYPE   "L", "G" or "E" per row                RHS    non-zero right-hand sides
  RANGE     row ranges (MPS meaning)               A      the matrix, by (row, column)
  OBJ       objective coefficients                 OBJCONST  the objective's constant
  LO, UP    finite lower bounds other than 0, finite upper bounds
  MINF      columns without lower bound
  INTS      integer columns, BINS integer columns bounded by 0 and 1

A row without any coefficient is left out when 0 satisfies it; when it
does not, the instance is infeasible and the conversion stops with an error.
A right-hand side on the objective row is the objective's constant with the
opposite sign; an upper bound below 0 on a column whose lower bound is 0
makes the lower bound minus infinity, and an integer column of a marker
section that no BOUNDS line names is bounded by 0 and 1 (the usual MPS
readings).

usage: mps2vdat.py INSTANCE.mps [OUTPUT.dat]   (without OUTPUT: standard output)
"""

import io
import math
import sys

INF = math.inf


class MpsError(Exception):
    pass


class Instance:
    def __init__(self):
        self.name = ""
        self.sense = "MIN"
        self.objrow = None
        self.rows = []          # constraint rows in file order
        self.rowtype = {}       # row -> "L" "G" "E" (free rows: "N")
        self.cols = []
        self.colset = set()
        self.ints = set()
        self.matrix = {}        # (row, col) -> value
        self.obj = {}
        self.objconst = 0.0
        self.rhs = {}
        self.range = {}
        self.lo = {}
        self.up = {}
        self.bounded = set()    # columns named by a BOUNDS line
        self.rhsname = self.rangename = self.boundname = None


def number(text, lineno, infinite=False):
    """The value of a field; infinities only where they mean "no bound"."""
    try:
        v = float(text)
    except ValueError:
        raise MpsError("line %d: `%s' is not a number" % (lineno, text))
    if math.isnan(v) or (math.isinf(v) and not infinite):
        raise MpsError("line %d: `%s' is not a finite number" % (lineno, text))
    return v


def add_column_entry(inst, col, row, value, lineno):
    if row == inst.objrow:
        if col in inst.obj:
            raise MpsError("line %d: column %s has two objective entries" % (lineno, col))
        inst.obj[col] = value
        return
    kind = inst.rowtype.get(row)
    if kind is None:
        raise MpsError("line %d: unknown row %s" % (lineno, row))
    if kind == "N":
        return
    if (row, col) in inst.matrix:
        raise MpsError("line %d: entry (%s, %s) given twice" % (lineno, row, col))
    inst.matrix[(row, col)] = value


def read_rows(inst, f, lineno):
    if len(f) != 2 or f[0] not in ("N", "L", "G", "E"):
        raise MpsError("line %d: bad row line" % lineno)
    kind, row = f
    if row in inst.rowtype or row == inst.objrow:
        raise MpsError("line %d: row %s given twice" % (lineno, row))
    if kind == "N" and inst.objrow is None:
        inst.objrow = row
        return
    inst.rowtype[row] = kind
    if kind != "N":
        inst.rows.append(row)


def read_columns(inst, f, lineno, state):
    if len(f) >= 3 and f[1] in ("'MARKER'", "MARKER"):
        marker = f[-1].strip("'")
        if marker == "INTORG":
            state["int"] = True
        elif marker == "INTEND":
            state["int"] = False
        else:
            raise MpsError("line %d: unknown marker %s" % (lineno, marker))
        return
    if len(f) not in (3, 5):
        raise MpsError("line %d: bad column line" % lineno)
    col = f[0]
    if col not in inst.colset:
        inst.colset.add(col)
        inst.cols.append(col)
        if state["int"]:
            inst.ints.add(col)
    for i in range(1, len(f), 2):
        add_column_entry(inst, col, f[i], number(f[i + 1], lineno), lineno)


def pairs_of(f, lineno, setattr_name, inst):
    """Name/value pairs of an RHS or RANGES line; None for a line of another set."""
    if len(f) % 2 == 1:
        setname, rest = f[0], f[1:]
    else:
        setname, rest = "", f
    if not rest:
        raise MpsError("line %d: bad line" % lineno)
    first = getattr(inst, setattr_name)
    if first is None:
        setattr(inst, setattr_name, setname)
    elif first != setname:
        return None
    return [(rest[i], number(rest[i + 1], lineno)) for i in range(0, len(rest), 2)]


def read_rhs(inst, f, lineno):
    for row, v in pairs_of(f, lineno, "rhsname", inst) or []:
        if row == inst.objrow:
            inst.objconst = -v
        elif row not in inst.rowtype:
            raise MpsError("line %d: unknown row %s" % (lineno, row))
        elif inst.rowtype[row] != "N":
            inst.rhs[row] = v


def read_ranges(inst, f, lineno):
    for row, v in pairs_of(f, lineno, "rangename", inst) or []:
        if row not in inst.rowtype or row == inst.objrow:
            raise MpsError("line %d: no range on row %s" % (lineno, row))
        if inst.rowtype[row] != "N":
            inst.range[row] = v


VALUE_BOUNDS = ("UP", "LO", "FX", "LI", "UI")
PLAIN_BOUNDS = ("FR", "MI", "PL", "BV")


def read_bound(inst, f, lineno):
    kind = f[0]
    if kind in VALUE_BOUNDS:
        if len(f) == 4:
            setname, col, text = f[1], f[2], f[3]
        elif len(f) == 3:
            setname, col, text = "", f[1], f[2]
        else:
            raise MpsError("line %d: bad bound line" % lineno)
        value = number(text, lineno, infinite=True)
        if (kind in ("LO", "LI") and value == INF) or (kind in ("UP", "UI") and value == -INF) \
                or (kind == "FX" and math.isinf(value)):
            raise MpsError("line %d: %s bound %s leaves no value" % (lineno, kind, text))
    elif kind in PLAIN_BOUNDS:
        # BV may carry a value, which says nothing new
        if len(f) == 3 or (len(f) == 4 and kind == "BV"):
            setname, col = f[1], f[2]
        elif len(f) == 2:
            setname, col = "", f[1]
        else:
            raise MpsError("line %d: bad bound line" % lineno)
        value = None
    else:
        raise MpsError("line %d: unknown bound type %s" % (lineno, kind))
    if inst.boundname is None:
        inst.boundname = setname
    elif inst.boundname != setname:
        return
    if col not in inst.colset:
        raise MpsError("line %d: unknown column %s" % (lineno, col))
    apply_bound(inst, kind, col, value)


def apply_bound(inst, kind, col, value):
    inst.bounded.add(col)
    if kind in ("UP", "UI"):
        if value < 0 and inst.lo.get(col, 0.0) == 0:
            inst.lo[col] = -INF
        inst.up[col] = value
    elif kind in ("LO", "LI"):
        inst.lo[col] = value
    elif kind == "FX":
        inst.lo[col] = inst.up[col] = value
    elif kind == "FR":
        inst.lo[col], inst.up[col] = -INF, INF
    elif kind == "MI":
        inst.lo[col] = -INF
    elif kind == "PL":
        inst.up[col] = INF
    elif kind == "BV":
        inst.lo[col], inst.up[col] = 0.0, 1.0
    if kind in ("LI", "UI", "BV"):
        inst.ints.add(col)


SECTIONS = ("NAME", "OBJSENSE", "ROWS", "COLUMNS", "RHS", "RANGES", "BOUNDS", "ENDATA")


def parse(lines):
    inst = Instance()
    section = None
    state = {"int": False}
    ended = False
    for lineno, line in enumerate(lines, 1):
        line = line.rstrip("\r\n")
        if not line.strip() or line.startswith("*"):
            continue
        f = line.split()
        if not line[0].isspace():
            section = f[0]
            if section not in SECTIONS:
                raise MpsError("line %d: unknown section %s" % (lineno, section))
            if section == "NAME":
                inst.name = " ".join(f[1:])
            elif section == "OBJSENSE" and len(f) > 1:
                set_sense(inst, f[1], lineno)
            elif section == "ENDATA":
                ended = True
                break
            continue
        if section == "OBJSENSE":
            set_sense(inst, f[0], lineno)
        elif section == "ROWS":
            read_rows(inst, f, lineno)
        elif section == "COLUMNS":
            read_columns(inst, f, lineno, state)
        elif section == "RHS":
            read_rhs(inst, f, lineno)
        elif section == "RANGES":
            read_ranges(inst, f, lineno)
        elif section == "BOUNDS":
            read_bound(inst, f, lineno)
        else:
            raise MpsError("line %d: data outside a section" % lineno)
    if not ended:
        raise MpsError("no ENDATA line")
    if inst.objrow is None:
        raise MpsError("no objective row")
    return inst


def set_sense(inst, word, lineno):
    word = word.upper()
    if word in ("MAX", "MAXIMIZE", "MAXIMISE"):
        inst.sense = "MAX"
    elif word in ("MIN", "MINIMIZE", "MINIMISE"):
        inst.sense = "MIN"
    else:
        raise MpsError("line %d: unknown objective sense %s" % (lineno, word))


def drop_empty_rows(inst):
    used = {r for (r, _) in inst.matrix}
    kept = []
    for r in inst.rows:
        if r in used:
            kept.append(r)
            continue
        lo, hi = row_interval(inst, r)
        if lo > 0 or hi < 0:
            raise MpsError("row %s has no coefficient and cannot hold" % r)
    inst.rows = kept


def row_interval(inst, r):
    """The interval the row's activity must lie in."""
    kind, b, rg = inst.rowtype[r], inst.rhs.get(r, 0.0), inst.range.get(r)
    if kind == "L":
        return (-INF if rg is None else b - abs(rg)), b
    if kind == "G":
        return b, (INF if rg is None else b + abs(rg))
    if rg is None or rg == 0:
        return b, b
    return (b, b + rg) if rg > 0 else (b + rg, b)


def text(s):
    if "'" not in s:
        return "'" + s + "'"
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def num(v):
    if v == int(v) and abs(v) < 2 ** 31:
        return str(int(v))
    return repr(v)


def write_items(out, label, items):
    out.write("%s: [" % label)
    width = len(label) + 3
    for i, item in enumerate(items):
        if width > 72:
            out.write("\n  ")
            width = 2
        elif i:
            out.write(" ")
            width += 1
        out.write(item)
        width += len(item)
    out.write("]\n")


def write_data(inst, out):
    cols = inst.cols
    lo = {c: inst.lo.get(c, 0.0) for c in cols}
    up = {c: inst.up.get(c, INF) for c in cols}
    for c in inst.ints - inst.bounded:
        up[c] = 1.0
    for c in cols:
        if lo[c] > up[c]:
            raise MpsError("column %s has a lower bound above its upper bound" % c)
    bins = [c for c in cols if c in inst.ints and lo[c] == 0 and up[c] == 1]
    binset = set(bins)
    out.write("! %s, converted from MPS\n" % (inst.name or "instance"))
    out.write("NAME: %s\nSENSE: %s\n" % (text(inst.name), text(inst.sense)))
    write_items(out, "ROWS", [text(r) for r in inst.rows])
    write_items(out, "COLS", [text(c) for c in cols])
    write_items(out, "ROWTYPE", ["(%s) %s" % (text(r), text(inst.rowtype[r])) for r in inst.rows])
    write_items(out, "RHS", ["(%s) %s" % (text(r), num(inst.rhs[r]))
                             for r in inst.rows if inst.rhs.get(r, 0) != 0])
    write_items(out, "RANGE", ["(%s) %s" % (text(r), num(inst.range[r]))
                               for r in inst.rows if r in inst.range])
    write_items(out, "A", ["(%s %s) %s" % (text(r), text(c), num(v))
                           for (r, c), v in inst.matrix.items() if inst.rowtype[r] != "N"])
    write_items(out, "OBJ", ["(%s) %s" % (text(c), num(inst.obj[c])) for c in cols if c in inst.obj])
    out.write("OBJCONST: %s\n" % num(inst.objconst))
    write_items(out, "LO", ["(%s) %s" % (text(c), num(lo[c]))
                            for c in cols if c not in binset and lo[c] not in (0, -INF)])
    write_items(out, "UP", ["(%s) %s" % (text(c), num(up[c]))
                            for c in cols if c not in binset and up[c] != INF])
    write_items(out, "MINF", [text(c) for c in cols if lo[c] == -INF])
    write_items(out, "INTS", [text(c) for c in cols if c in inst.ints and c not in binset])
    write_items(out, "BINS", [text(c) for c in bins])


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write("usage: mps2vdat.py INSTANCE.mps [OUTPUT.dat]\n")
        return 2
    try:
        with open(argv[1], encoding="latin-1") as f:
            inst = parse(f)
        drop_empty_rows(inst)
        data = io.StringIO()
        write_data(inst, data)
        if len(argv) == 3:
            with open(argv[2], "w", encoding="latin-1") as out:
                out.write(data.getvalue())
        else:
            sys.stdout.write(data.getvalue())
    except (OSError, MpsError) as e:
        sys.stderr.write("mps2vdat: %s: %s\n" % (argv[1], e))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
