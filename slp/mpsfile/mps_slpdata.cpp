/* mps_slpdata.cpp: the SLPDATA section of the extended MPS file: user
 * functions, character variables, extended variable arrays, delayed and
 * enforced constraints, row weights, then per SLP variable its initial
 * values, determining row, step bound, tolerances and delta type, and the
 * complementary pairs. The header line goes before the first record, and
 * always once the problem has SLP variables. */
#include "mpsfile.h"
#include "../coef/coef.h"
#include "../userfunc/userfunc.h"

#include <cstring>

// The set name codes here go to slp_mps_string_control, which returns a fixed default such as
// CVSET1 when the control is out of range or holds no text.
#define SLP_C_CVNAME 12451
#define SLP_C_IVNAME 12453
#define SLP_C_SBNAME 12460
#define SLP_C_TOLNAME 12461
// Tells a given initial value of zero from one that was not given; write_var tests this bit and
// not the value.
#define SLP_VAR_IVGIVEN 0x4
#define SLP_VAR_DELETED 0x40000000

namespace {

// State that all record writers of the section share. Each of them calls start() before it writes
// a record, so a problem with nothing to say here gets no SLPDATA line at all.
struct slpdata {
  mps_writer &w;
  bool head = false;
  void start() {
    if (!head) w.put("SLPDATA\n");
    head = true;
  }
  // The text is built in a buffer of its own and returned as a string, so two results can stand in
  // one put() call.
  std::string item(int type, int n) {
    std::vector<char> b(w.bufsize);
    slpf::slp_itemtext(&w.h, type, n, b.data(), b.size());
    return b.data();
  }
};

// Indexed by a 3-bit field, so all eight entries must stay and their order is fixed; the same
// holds for link_names.
const char *const arg_names[8] = {"", "NULL", "INTEGER", "DOUBLE", "VARIANT", "XVARIANT",
                                   "CHAR", "N/A"};
const char *const link_names[8] = {"", "DLL", "XLS", "XLF", "NET", "VORLA", "VB", "COM"};
// The order of this table is the order of the letters in the file. A type of 0x19 has link 1 and
// the bits 0x10 and 0x8, and is written as DLLAR.
const struct { char letter; unsigned bit; } option_letters[] = {
    {'A', 0x10}, {'R', 0x8}, {'1', 0x80}, {'2', 0x40}, {'C', 0x100}, {'D', 0x400},
    {'I', 0x200}, {'M', 0x1000000}, {'T', 0x20000000}, {'V', 0x1000}, {'P', 0x2000},
    {'W', 0x800}};

/* A name item of a user function: a string, or the name of the character
 * variable that holds it (so that a reader finds the variable again). */
std::string uf_item(slpdata &s, const int32_t *r, int item) {
  // Kinds and values lie in parallel slots: item 0 is the external name, items 1 to 3 are the
  // texts that follow the link type.
  int kind = r[UF_KIND + item], v = r[UF_VALUE + item];
  if (kind == TK_STRING) {
    const char *t = slp_string(s.w.p, v);
    return t ? t : "";
  }
  if (kind == TK_CVAR) return s.item(slpf::TSLP_TOKEN_CHARVAR, v);
  return "";
}

void write_userfuncs(slpdata &s) {
  mps_writer &w = s.w;
  for (int i = 1; i <= slp_uf_count(w.p); ++i) {
    const int32_t *r = slp_uf(w.p, i);
    s.start();
    std::string name = s.item(slpf::TSLP_TOKEN_USERFUNC, i);
    // The item text of a function has one character more at its end than the record takes; the
    // test keeps pop_back off an empty string.
    if (!name.empty()) name.pop_back();
    w.put(" UF %-8s", name.c_str());
    /* an empty external name is not written: the reader would take the
     * next word for it */
    int k1 = r[UF_KIND];
    std::string ext = uf_item(s, r, 0);
    if ((k1 == TK_STRING || k1 == TK_CVAR) && !ext.empty()) w.put(" = %s", ext.c_str());
    w.put(" (");
    // Six argument types of three bits each, the lowest first. 0x1A gives 2 and then 3, written as
    // INTEGER , DOUBLE. The loop ends when no bits are left, so a zero field below a set one still
    // takes its place as an empty entry.
    unsigned rest = (unsigned)r[UF_ARGTYPE] & 0x3ffffu;
    for (int a = 0; rest && a < 6; ++a, rest >>= 3) w.put("%s %s", a ? " ," : "", arg_names[rest & 7]);
    unsigned type = (unsigned)r[UF_TYPE];
    std::string link = link_names[type & 7];
    for (const auto &o : option_letters)
      if (type & o.bit) link += o.letter;
    w.put(" ) %s", link.c_str());
    // Items up to the last one filled are written, the empty ones as a bare equals sign, so that a
    // later item keeps its position. With only item 3 present the record ends in three equals
    // signs and the text.
    int last = 0;
    for (int item = 1; item <= 3; ++item)
      if (r[UF_KIND + item]) last = item;
    for (int item = 1; item <= last; ++item) w.put(" = %s", uf_item(s, r, item).c_str());
    w.put("\n");
  }
}

void write_cvars(slpdata &s) {
  mps_writer &w = s.w;
  std::string set;
  slp_mps_string_control(w.p, SLP_C_CVNAME, "CVSET1", &set);
  for (unsigned i = 1; w.p->arr[A_CVAR] && i <= w.p->dims[D_CVAR].used; ++i) {
    s.start();
    const char *v = slp_string(w.p, slp_items<slp_cvar>(w.p, A_CVAR)[i].value);
    w.put(" CV %-8s  %-8s  %s\n", set.c_str(), s.item(slpf::TSLP_TOKEN_CHARVAR, (int)i).c_str(),
          v ? v : "");
  }
}

// True when the formula is one constant token followed directly by the end token; write_xvs picks
// the number of equals signs by it.
bool single_constant(TSLPprob p, int start) {
  const slpf::slp_token *t = slp_coef_tokens(p) + start;
  return t[0].type == slpf::TSLP_TOKEN_CONSTANT && t[1].type == slpf::TSLP_TOKEN_END;
}

int write_xvs(slpdata &s) {
  mps_writer &w = s.w;
  TSLPprob p = w.p;
  for (unsigned i = 1; p->arr[A_XV] && i <= p->dims[D_XV].used; ++i) {
    const slp_xv &x = slp_items<slp_xv>(p, A_XV)[i];
    if (x.count <= 0) continue;
    std::string name = s.item(slpf::TSLP_TOKEN_XV, (int)i);
    int k = x.first;
    // The items form a chain through next. The walk ends at the item count, at a zero link or at a
    // link outside the table, whichever comes first, so a bad link can neither run on forever nor
    // read past the used items.
    for (int m = 0; m < x.count && k > 0 && (unsigned)k <= p->dims[D_XVITEM].used; ++m) {
      const slp_xvitem it = slp_items<slp_xvitem>(p, A_XVITEM)[k];
      s.start();
      w.put(" XV %-8s  ", name.c_str());
      if (it.type) {
        std::vector<char> b(w.bufsize);
        slpf::slp_token_to_text(&w.h, slpf::slp_tok_index(it.type, it.index), b.data(), b.size());
        w.put("%-8s", b.data());
      }
      const char *iname = it.param ? slp_string(p, it.param) : nullptr;
      bool named = iname && *iname;
      // The equals signs tell the fields apart. A name alone gives "= name", an unnamed constant
      // "= = 5", any other unnamed formula "= = = text", and a named one "= name = = text".
      if (named || it.formula) w.put(" =");
      if (named) w.put(" %s", iname);
      if (it.formula) {
        w.put(" =");
        if (!single_constant(p, it.formula)) w.put(" =");
        // The text lands in the shared buffer w.val, which the next formula overwrites, so it is
        // printed before anything else is converted.
        if (int rc = slp_mps_formula_text(w, it.formula, false, nullptr)) return rc;
        w.put(" %s", w.val.data());
      }
      if (it.flags & 1) w.put(" %s", w.num(it.value).c_str());
      if (it.flags & 2) w.put(" , %s", w.num(it.value2).c_str());
      w.put("\n");
      k = it.next;
    }
  }
  return 0;
}

// Delayed rows come first, then enforced ones, then weights. DC and WT records come from the
// extended row table, EC records from a status bit in the row table itself. Entries whose row is
// outside 1 to nrows are passed over.
int write_rows(slpdata &s) {
  mps_writer &w = s.w;
  TSLPprob p = w.p;
  const slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  unsigned nx = x ? p->dims[D_XROWS].used : 0;
  for (unsigned i = 1; i <= nx; ++i) {
    if (!x[i].dctype || x[i].row < 1 || x[i].row > w.nrows) continue;
    s.start();
    w.put(" DC %-8s ", w.rowname(x[i].row).c_str());
    if (x[i].delay) w.put(" %d", x[i].delay);
    if (x[i].cond) {
      if (int rc = slp_mps_formula_text(w, x[i].cond, false, nullptr)) return rc;
      w.put(" = %s", w.val.data());
    }
    w.put("\n");
  }
  for (int r = 1; r <= w.nrows; ++r)
    if (slp_items<slp_row>(p, A_ROWS)[r].status & 0x800) {
      s.start();
      w.put(" EC %-8s\n", w.rowname(r).c_str());
    }
  for (unsigned i = 1; i <= nx; ++i) {
    double wt = x[i].weight;
    // A zero weight is left out, while a NaN compares unequal to zero and is written.
    if ((wt == 0 && wt == wt) || x[i].row < 1 || x[i].row > w.nrows) continue;
    s.start();
    w.put(" WT %-8s  %s\n", w.rowname(x[i].row).c_str(), w.num(wt).c_str());
  }
  return 0;
}

// The position is both the bit number in the status of a tolerance set and the index into its
// values: status 0x5 writes a TC and an RA record.
const char *const tol_types[9] = {"TC", "TA", "RA", "TM", "RM", "TI", "RI", "TS", "RS"};

int write_var(slpdata &s, const slp_var &v, int pass, const std::string *sets) {
  mps_writer &w = s.w;
  TSLPprob p = w.p;
  std::string cn = w.colname(v.col);
  switch (pass) {
    case 1:
      // A formula and a given constant are independent, so one variable can get two IV records,
      // the formula first.
      if (v.ivf) {
        int st = slp_formula_start(p, v.ivf);
        if (st > 0) {
          if (int rc = slp_mps_formula_text(w, st, false, nullptr)) return rc;
          w.put(" IV %-8s  %-8s  = %s\n", sets[0].c_str(), cn.c_str(), w.val.data());
        }
      }
      if (v.flags & SLP_VAR_IVGIVEN)
        w.put(" IV %-8s  %-8s  %12s\n", sets[0].c_str(), cn.c_str(), w.num(v.iv).c_str());
      break;
    case 2:
      if (v.drow > 0 && v.drow <= w.nrows) {
        // A limit needs the first number before it, so a zero is filled in: 3 and 5 give "3 5", 0
        // and 5 give "0 5", 3 and 0 give "3", and two zeros leave the field blank.
        unsigned seq = (unsigned)v.given, lim = (unsigned)v.nlimit;
        char nb[32] = "";
        if (seq && lim) snprintf(nb, sizeof nb, "%u %u", seq, lim);
        else if (lim) snprintf(nb, sizeof nb, "0 %u", lim);
        else if (seq) snprintf(nb, sizeof nb, "%u", seq);
        w.put(" DR %-8s  %-8s  %12s\n", cn.c_str(), w.rowname(v.drow).c_str(), nb);
      }
      break;
    case 3:
      // The second test holds only for NaN, which compares unequal to itself.
      if (v.sb != 0 || v.sb != v.sb)
        w.put(" SB %-8s  %-8s  %12s\n", sets[1].c_str(), cn.c_str(), w.num(v.sb).c_str());
      break;
    case 5:
      if (v.tolset > 0 && (unsigned)v.tolset <= p->dims[D_TOLS].used) {
        const slp_tolset &t = slp_items<slp_tolset>(p, A_TOLS)[v.tolset];
        for (int k = 0; k < 9; ++k)
          if (t.status & (1 << k))
            w.put(" %-2s %-8s  %-8s  %12s\n", tol_types[k], sets[2].c_str(), cn.c_str(),
                  w.num(t.tol[k]).c_str());
      }
      break;
    case 6:
      if (v.deltatype == 2 || v.deltatype == 1)
        w.put(" %s %-8s  %-8s  %12s\n", v.deltatype == 2 ? "GR" : "SW", "", cn.c_str(),
              w.num(v.stepvalue).c_str());
      break;
  }
  return 0;
}

int write_vars(slpdata &s) {
  TSLPprob p = s.w.p;
  const slp_var *v = slp_items<slp_var>(p, A_VARS);
  unsigned n = v ? p->dims[D_VARS].used : 0;
  if (!n) return 0;
  // Comes before the loop, so the header is written even if every variable is skipped or has no
  // record.
  s.start();
  std::string sets[3];
  slp_mps_string_control(p, SLP_C_IVNAME, "IVSET1", &sets[0]);
  slp_mps_string_control(p, SLP_C_SBNAME, "SBSET1", &sets[1]);
  slp_mps_string_control(p, SLP_C_TOLNAME, "TOLSET1", &sets[2]);
  // The pass is the outer loop, so records of one kind stand together: the initial values of all
  // variables come before the first determining row.
  for (int pass = 1; pass <= 6; ++pass)
    for (unsigned i = 1; i <= n; ++i) {
      const slp_var x = slp_items<slp_var>(p, A_VARS)[i];
      if ((x.flags & SLP_VAR_DELETED) || x.col < 1 || x.col > s.w.ncols) continue;
      if (int rc = write_var(s, x, pass, sets)) return rc;
    }
  return 0;
}

void write_pairs(slpdata &s) {
  TSLPprob p = s.w.p;
  const slp_cmpl *q = slp_items<slp_cmpl>(p, A_CMPL);
  unsigned n = q ? p->dims[D_CMPL].used : 0;
  /* the pair table holds 1-based columns */
  for (unsigned k = 0; k < n; ++k) {
    if (q[k].a < 1 || q[k].a > s.w.ncols || q[k].b < 1 || q[k].b > s.w.ncols) continue;
    s.start();
    s.w.put(" %-2s %-8s  %-8s\n", "CC", s.w.colname(q[k].a).c_str(),
            s.w.colname(q[k].b).c_str());
  }
}

}  // namespace

// Writes the groups in their fixed order. The first nonzero code ends the section at once and goes
// to the caller, with the earlier records already put out.
int slp_mps_slpdata(mps_writer &w) {
  slpdata s{w};
  write_userfuncs(s);
  write_cvars(s);
  if (int rc = write_xvs(s)) return rc;
  if (int rc = write_rows(s)) return rc;
  if (int rc = write_vars(s)) return rc;
  write_pairs(s);
  return 0;
}
