/* slp_tcl.cpp: the console command handlers. Each takes the problem, the
 * number of words of the command line and the words (the first is the
 * command itself) and forwards to one routine of slp_tcl (slp_tcl.h);
 * a few parse a small syntax of their own. Usage errors are information
 * messages; a rejected command changes nothing. */
#include "slp_internal.h"
#include "slp_tcl.h"
#include "userfunc/userfunc.h"
#include "cascade/cascade.h"
#include "kkt/kkt.h"
#include "nlread/nlread.h"
#include "mpsfile/mpsfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

/* Attributes the solve commands copy (registry codes). */
enum { TCL_ITER = 12001, TCL_MIPNODES = 12022, TCL_MIPITER = 12023 };

namespace {

/* ---- the library's own routines ---- */

TRNSprob T(TSLPprob p) { return (TRNSprob)p->trns; }
// The own_ functions give library calls the signatures that the slp_tcl table expects. Those that
// need the optimizer problem return SLP_ERR_CHECK when there is none. The length reported by the
// query is dropped, so callers see only the text in buf.
int own_probname(TSLPprob p, char *buf, int size) {
  int len = 0;
  return p->trns ? TRNSgetprobname(T(p), buf, size, &len) : SLP_ERR_CHECK;
}
int own_strcontrol(TSLPprob p, int id, char *buf, int size) {
  int len = 0;
  return p->trns ? TRNSgetstrcontrol(T(p), id, buf, size, &len) : SLP_ERR_CHECK;
}
int own_setprobname(TSLPprob p, const char *name) {
  return p->trns ? TRNSsetprobname(T(p), name) : SLP_ERR_CHECK;
}
int own_colindex(TSLPprob p, const char *name, int *col) {
  return p->trns ? TRNSgetindex(T(p), 2, name, col) : SLP_ERR_CHECK;
}
int own_setintattrib(TSLPprob p, int id, int v) {
  return p->trns ? TRNSsetintattrib(T(p), id, v) : SLP_ERR_CHECK;
}
int own_setdblattrib(TSLPprob p, int id, double v) {
  return p->trns ? TRNSsetdblattrib(T(p), id, v) : SLP_ERR_CHECK;
}
int own_findprobdb(TSLPprob, const char *name, char *path, int size) {
  return TRNSfindprobdb(name, path, size, 0);
}
int own_dumpattributes(TSLPprob p) { return TSLPdumpattributes(p); }
int own_dumpcontrols(TSLPprob p) { return TSLPdumpcontrols(p); }
int own_global(TSLPprob p) { return TSLPglobal(p); }
// Any nonzero presolve state becomes 1.
int own_presolved(TSLPprob p) { return slp_ia(p, TSLP_PRESOLVESTATE) != 0; }
int own_save(TSLPprob p) { return TSLPsave(p); }
int own_setdefaults(TSLPprob p) { return TSLPsetdefaults(p); }
int own_boundtighten(TSLPprob p, int *count) { return TSLPboundtighten(p, count); }
int own_writeslxsol(TSLPprob p, const char *f, const char *fl) { return TSLPwriteslxsol(p, f, fl); }
int own_filesol(TSLPprob p, const char *f) { return TSLPfilesol(p, f); }
int own_restore(TSLPprob p, const char *f) { return TSLPrestore(p, f); }
int own_setlogfile(TSLPprob p, const char *f, int both) { return TSLPsetlogfile(p, f, both); }

/* ---- words ---- */

struct words {
  // n counts the command word too, which is why the loops below start at 1. The words are borrowed
  // from the caller, and the pointers returned by names, first and last point into them.
  int n;
  char **w;
  // A dash needs at least one character after it to make a flag; a dash alone is neither flag nor
  // name. A negative number such as -0.5 therefore counts as a flag word and is missing from
  // names().
  static bool flag(const char *s) { return s && s[0] == '-' && s[1]; }
  static bool lone(const char *s) { return s && s[0] == '-' && !s[1]; }
  // There is no range test here, so i must be below n. A null word is not a name.
  bool name_at(int i) const { return w[i] && !flag(w[i]) && !lone(w[i]); }
  /* the letters after "-" of every flag word, at most 255 */
  std::string flags() const {
    // The words -lp and -g give "lpg".
    std::string f;
    for (int i = 1; i < n; ++i)
      if (flag(w[i])) f += w[i] + 1;
    if (f.size() > 255) f.resize(255);
    return f;
  }
  /* the first letter after "-" of each flag word */
  std::string letters() const {
    // The words -lp and -g give "lg" here: the rest of each flag word is dropped, unlike in
    // flags().
    std::string f;
    for (int i = 1; i < n && f.size() < 255; ++i)
      if (flag(w[i])) f += w[i][1];
    return f;
  }
  std::vector<const char *> names() const {
    std::vector<const char *> v;
    for (int i = 1; i < n; ++i)
      if (name_at(i)) v.push_back(w[i]);
    return v;
  }
  const char *first() const {
    auto v = names();
    return v.empty() ? nullptr : v.front();
  }
  const char *last() const {
    auto v = names();
    return v.empty() ? nullptr : v.back();
  }
};

/* The file name: as given, else string control 6010 (where asked), else
 * the optimizer problem's name. 0, or the failing query's code. */
int file_name(TSLPprob p, const char *given, bool control6010, std::string *out) {
  if (given) {
    *out = given;
    return 0;
  }
  char buf[1024] = "";
  // A failing query and an empty control are treated alike: both fall through to the problem name.
  if (control6010 && slp_tcl.strcontrol(p, 6010, buf, sizeof buf) == 0 && buf[0]) {
    *out = buf;
    return 0;
  }
  // The control query may have left text in buf, so it is emptied before the next query uses it.
  buf[0] = 0;
  // The name found here may be empty and still be returned with 0; callers that need a nonempty
  // name have to test it.
  if (int rc = slp_tcl.probname(p, buf, sizeof buf)) return slp_trns(p, rc);
  *out = buf;
  return 0;
}

/* The SLP results shown in the optimizer problem's own attributes. */
void copy_results(TSLPprob p) {
  int nodes = slp_ia(p, TCL_MIPNODES), iter = slp_ia(p, TCL_ITER);
  int mipiter = slp_ia(p, TCL_MIPITER);
  double obj = slp_dc(p, TSLP_OBJVAL);
  // The larger of the two iteration counts is shown: 40 and 120 give 120. The codes of these calls
  // are not passed on, so copying cannot change what a solve command returns.
  slp_trns(p, slp_tcl.setintattrib(p, 1009, iter > mipiter ? iter : mipiter));
  slp_trns(p, slp_tcl.setintattrib(p, 1013, nodes));
  slp_tcl.setdblattrib(p, 2003, obj);
}

typedef int (*solve_fn)(TSLPprob, const char *);
// The problem is checked before f runs because copy_results reads its attributes afterwards. The
// results are copied whatever code f returns, and that code is what the caller gets.
int solve(TSLPprob p, solve_fn f, const std::string &flags) {
  if (int rc = slp_check_problem(p)) return rc;
  int rc = f(p, flags.c_str());
  copy_results(p);
  return rc;
}

}  // namespace

// The handlers below reach the solver routines through this table, so replacing an entry redirects
// the commands that use it. Entries are read at the time of the command, not when the handler is
// set up.
slp_tcl_ops slp_tcl;

int slp_scaling(TSLPprob p);   /* augment/scaling.cpp */
int slp_construct(TSLPprob p);   /* construct/construct_entry.cpp */
int slp_presolve(TSLPprob p);   /* presolve/presolve_driver.cpp */
int slp_postsolve(TSLPprob p);   /* presolve/presolve_postsolve.cpp */
int slp_list_function_instances(TSLPprob p);   /* instances/inst_console.cpp */
int slp_readprob(TSLPprob p, const char *file, const char *flags);   /* mpsread/ */
int slp_printevalinfo(TSLPprob p);   /* coef/slp_coef_eval.cpp */
int slp_differentiate_console(TSLPprob p, const char *formula);   /* partials/slp_differentiate.cpp */
int slp_validate(TSLPprob p);  /* validate/slp_validate_points.cpp */
int slp_perturbiv(TSLPprob p);   /* tools/tools_iv.cpp */
int slp_setcurrentiv_console(TSLPprob p, int all);   /* tools/tools_iv.cpp */
int slp_fixpenalties(TSLPprob p, int *status);   /* tools/tools_fixpen.cpp */
int slp_validate_console(TSLPprob p, const char *name, int number);  /* validate/ */
int slp_minim(TSLPprob p, const char *flags);   /* solve/solve_entry.cpp */
int slp_maxim(TSLPprob p, const char *flags);
int slp_reminim(TSLPprob p, const char *flags);
int slp_remaxim(TSLPprob p, const char *flags);
int slp_iter(TSLPprob p, int flags);   /* solve/solve_iter.cpp */
int slp_unconstruct(TSLPprob p);   /* steps/ */
int slp_reinitialize(TSLPprob p);
int slp_chgdeltatype(TSLPprob p, int n, const int *cols, const int *types,
                     const double *values);   /* grid/ */
int slp_ms_console_addcontrol(TSLPprob p, const char *desc, int code, int isint, int ivalue,
                              double dvalue);   /* multistart/ */
int slp_ms_console_addpreset(TSLPprob p, const char *desc, int preset, int count, void *data);
// Fits the three-argument routine to the two-argument table entry by fixing the number at 0.
static int own_validate_console(TSLPprob p, const char *name) {
  return slp_validate_console(p, name, 0);
}

// Assigns the built-in routine to each entry named here, so calling it again undoes replacements
// of those entries. A new command routine needs its line here, or its entry stays null unless set
// elsewhere.
void slp_tcl_defaults() {
  slp_tcl_ops &t = slp_tcl;
  t.construct = slp_construct;
  t.unconstruct = slp_unconstruct;
  t.presolve = slp_presolve;
  t.postsolve = slp_postsolve;
  t.perturbiv = slp_perturbiv;
  t.scaling = slp_scaling;
  t.start_excel = slp_start_excel;
  t.save = own_save;
  t.cascade = slp_cascade;
  t.cascadeorder = slp_cascadeorder;
  t.printevalinfo = slp_printevalinfo;
  t.reinitialize = slp_reinitialize;
  t.setdefaults = own_setdefaults;
  t.dumpattributes = own_dumpattributes;
  t.dumpcontrols = own_dumpcontrols;
  t.global = own_global;
  t.validate = slp_validate;
  t.functioninstances = slp_list_function_instances;
  t.fixpenalties = slp_fixpenalties;
  t.iter = slp_iter;
  t.boundtighten = own_boundtighten;
  t.checkslater = slp_checkslater;
  t.minim = slp_minim;
  t.maxim = slp_maxim;
  t.reminim = slp_reminim;
  t.remaxim = slp_remaxim;
  t.writeprob = slp_writeprob;
  t.writeslxsol = own_writeslxsol;
  t.writeamplsol = slp_writeamplsol;
  t.readamplsol = slp_readamplsol;
  t.filesol = own_filesol;
  t.restore = own_restore;
  t.setlogfile = own_setlogfile;
  t.validate_console = own_validate_console;
  t.setcurrentiv_console = slp_setcurrentiv_console;
  t.validatekkt = slp_validatekkt;
  t.differentiate = slp_differentiate_console;
  t.chgdeltatype = slp_chgdeltatype;
  t.ms_addcontrol = slp_ms_console_addcontrol;
  t.msaddpreset = slp_ms_console_addpreset;
  t.presolved = own_presolved;
  t.probname = own_probname;
  t.strcontrol = own_strcontrol;
  t.findprobdb = own_findprobdb;
  t.setprobname = own_setprobname;
  t.colindex = own_colindex;
  t.setintattrib = own_setintattrib;
  t.setdblattrib = own_setdblattrib;
  t.readprob = slp_readprob;
}

// The comma expression runs slp_tcl_defaults during static initialisation of this file; the bool
// only carries the call. It has to stay below the definition of slp_tcl. Code in static
// initialisers of other files cannot count on the table being filled yet.
static const bool slp_tcl_filled = (slp_tcl_defaults(), true);

// Defines an exported C function, so TCL(save) becomes slptcl_save. The handler bodies rely on the
// parameter names p, n and w.
#define TCL(name) extern "C" TSLP_API int slptcl_##name(TSLPprob p, int n, char **w)
// For commands that take no words: n and w are ignored, and the value of the call expression is
// returned unchanged.
#define FORWARD(name, call) \
  TCL(name) {               \
    (void)n, (void)w;       \
    return call;            \
  }

FORWARD(construct, slp_tcl.construct(p))
FORWARD(unconstruct, slp_tcl.unconstruct(p))
FORWARD(presolve, slp_tcl.presolve(p))
FORWARD(postsolve, slp_tcl.postsolve(p))
FORWARD(perturbiv, slp_tcl.perturbiv(p))
FORWARD(scaling, slp_tcl.scaling(p))
FORWARD(startexcel, slp_tcl.start_excel(p))
FORWARD(save, slp_tcl.save(p))
FORWARD(iter, slp_tcl.iter(p, 1))
FORWARD(cascade, slp_tcl.cascade(p))
FORWARD(cascadeorder, slp_tcl.cascadeorder(p))
FORWARD(boundtighten, slp_tcl.boundtighten(p, nullptr))
FORWARD(printevalinfo, slp_tcl.printevalinfo(p))
FORWARD(reinitialize, slp_tcl.reinitialize(p))
FORWARD(setdefaults, slp_tcl.setdefaults(p))
FORWARD(dumpattributes, slp_tcl.dumpattributes(p))
FORWARD(dumpcontrols, slp_tcl.dumpcontrols(p))
FORWARD(ms_addiv, 0)

TCL(fixpenalties) {
  (void)n, (void)w;
  // The routine needs somewhere to put its status; the command reports only the return code.
  int status = 0;
  return slp_tcl.fixpenalties(p, &status);
}

TCL(checkslater) {
  (void)n, (void)w;
  double value = 0;
  return slp_tcl.checkslater(p, &value);
}

TCL(readprob) {
  words a{n, w};
  std::string file;
  // With no file on the command line, string control 6010 is tried before the problem name. The
  // writing commands further down pass false and go straight to the problem name.
  if (int rc = file_name(p, a.first(), true, &file)) return rc;
  return slp_tcl.readprob(p, file.c_str(), a.flags().c_str());
}

TCL(readprobdb) {
  words a{n, w};
  std::string name;
  if (int rc = file_name(p, a.first(), true, &name)) return rc;
  char path[1024] = "";
  if (int rc = slp_tcl.findprobdb(p, name.c_str(), path, sizeof path)) return rc;
  int r1 = slp_tcl.readprob(p, path, "");
  // The problem gets the name that was looked up, not the path found for it. This runs after the
  // read, so that a name set while reading does not stay, and it runs whatever the read returned.
  int r2 = slp_tcl.setprobname(p, name.c_str());
  return r1 + r2;
}

TCL(minim) {
  words a{n, w};
  return solve(p, slp_tcl.minim, a.flags());
}
TCL(maxim) {
  words a{n, w};
  return solve(p, slp_tcl.maxim, a.flags());
}
TCL(lpoptimize) {
  words a{n, w};
  // solve makes this check as well, but the objective sense is read from p before solve is
  // entered.
  if (int rc = slp_check_problem(p)) return rc;
  // A positive sense minimises; zero or a negative one maximises. The "l" is added after flags()
  // has cut its text to 255 letters, so it cannot be lost: -g arrives as "gl".
  return solve(p, slp_dc(p, TSLP_OBJSENSE) > 0 ? slp_tcl.minim : slp_tcl.maxim, a.flags() + "l");
}
TCL(reminim) {
  words a{n, w};
  // Unlike minim, which passes the flags as typed, the two re-solve commands add "l" on every
  // call.
  return solve(p, slp_tcl.reminim, a.flags() + "l");
}
TCL(remaxim) {
  words a{n, w};
  return solve(p, slp_tcl.remaxim, a.flags() + "l");
}
TCL(global) {
  (void)n, (void)w;
  if (int rc = slp_check_problem(p)) return rc;
  int rc = slp_tcl.global(p);
  // As in solve, the attributes are refreshed even when the search returns a code.
  copy_results(p);
  return rc;
}
TCL(mipoptimize) { return slptcl_global(p, n, w); }

TCL(writeprob) {
  words a{n, w};
  std::string file;
  if (int rc = file_name(p, a.first(), false, &file)) return rc;
  return slp_tcl.writeprob(p, file.c_str(), a.flags().c_str());
}
TCL(writeslxsol) {
  words a{n, w};
  std::string file;
  if (int rc = file_name(p, a.first(), false, &file)) return rc;
  return slp_tcl.writeslxsol(p, file.c_str(), a.flags().c_str());
}
TCL(filesol) {
  words a{n, w};
  std::string file;
  if (int rc = file_name(p, a.first(), false, &file)) return rc;
  return slp_tcl.filesol(p, file.c_str());
}
TCL(restore) {
  words a{n, w};
  std::string file;
  if (int rc = file_name(p, a.first(), false, &file)) return rc;
  return slp_tcl.restore(p, file.c_str());
}
TCL(setlogfile) {
  words a{n, w};
  // Without a file name the routine is given null.
  return slp_tcl.setlogfile(p, a.first(), 1);
}

TCL(validate) {
  words a{n, w};
  auto rows = a.names();
  if (rows.empty()) return slp_tcl.validate(p);
  // Every named row is tried even when an earlier one fails. The codes of the single rows are not
  // returned; only the form without names hands back the routine's code.
  for (const char *r : rows) slp_tcl.validate_console(p, r);
  return 0;
}

TCL(setcurrentiv) {
  bool all = false;
  // Only the letter right after the dash is looked at: -f and -fx select all, -xf does not.
  for (int i = 1; i < n; ++i)
    if (words::flag(w[i]) && w[i][1] == 'f') all = true;
  return slp_tcl.setcurrentiv_console(p, all ? 1 : 0);
}

TCL(validatekkt) {
  int calc = 0, qual = 0, update = 0;
  double tol = 0.0;
  for (int i = 1; i < n; ++i) {
    if (!w[i]) continue;
    if (!words::flag(w[i])) {
      // The last number on the line wins, and text that is no number gives 0. A tolerance written
      // with a minus sign does not come here, as it is read as flag letters.
      if (!words::lone(w[i])) tol = strtod(w[i], nullptr);
      continue;
    }
    // Letters can be joined or spread over several words, and a later one overrides an earlier one
    // of its group. "-msu 1e-6" gives calc 1, qual 1, update 1 and tol 1e-6, while "-mf" ends with
    // calc 2.
    for (const char *c = w[i] + 1; *c; ++c) {
      switch (*c) {
        case 'c': calc = 0; break;
        case 'm': calc = 1; break;
        case 'f': calc = 2; break;
        case 'a': qual = 0; break;
        case 's': qual = 1; break;
        case 'b': qual = 2; break;
        case 'u': update = 1; break;
        default:
          // Returning here means that one unknown letter stops the command before any validation
          // is run.
          ts_printf(p, "1Unrecognised flag '%c' to validatekkt", *c);
          return 1;
      }
    }
  }
  return slp_tcl.validatekkt(p, calc, qual, update, tol);
}

/* The formula is the only word when there is exactly one after the
 * command, else the first non-flag word; without any there is nothing to
 * differentiate. */
TCL(differentiate) {
  words a{n, w};
  // Taking a single word as it stands lets a formula start with a minus sign: "-x" alone is
  // accepted, but with further words it would be skipped as a flag.
  const char *f = n == 2 ? w[1] : a.first();
  if (!f) {
    ts_printf(p, "1Usage: differentiate formula");
    return -3;
  }
  ts_printf(p, "1Input: %s\n", f);
  return slp_tcl.differentiate(p, f);
}

FORWARD(functioninstances, slp_tcl.functioninstances(p))

TCL(allslpvars) {
  (void)n, (void)w;
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  int nc = slp_ncols(p);
  for (int c = 0; c < nc; ++c) {
    // Columns that already have a variable are passed over, so the command can be repeated.
    if (slp_var_of(p, c)) continue;
    // c is 0-based and the array counts from 1. The array is looked up again on each pass, so no
    // pointer into it is held across TSLPaddvars.
    int flags = slp_items<slp_col>(p, A_COLS)[c + 1].flags;
    // A column with any of the low 16 bits set is skipped unless bit 0x100000 is set as well:
    // flags 0x3 are skipped, 0x100003 are not.
    if ((flags & 0xFFFF) && !(flags & 0x100000)) continue;   /* augmentation kinds */
    // Columns are added one at a time. A failure ends the loop, and those added before it stay.
    if (int rc = TSLPaddvars(p, 1, &c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
      return rc;
  }
  return 0;
}

TCL(setdeltatype) {
  words a{n, w};
  auto v = a.names();
  int type = 0;
  // A wrong number of words and an unknown keyword both leave type at 0 and end in the usage
  // message. Keywords are case-sensitive. A step with a minus sign counts as a flag, leaving two
  // names and so the usage message too.
  if (v.size() == 3) {
    if (!strcmp(v[0], "INTEGER")) type = 2;
    else if (!strcmp(v[0], "SEMICONT")) type = 1;
    else if (!strcmp(v[0], "EXPLORE")) type = 3;
  }
  if (!type) {
    ts_printf(p, "1Usage: setdeltatype [INTEGER|SEMICONT|EXPLORE] variable stepvalue");
    return -3;
  }
  int col = -1;
  // The column is resolved before anything is changed, so an unknown variable name leaves the
  // problem as it was.
  if (int rc = slp_tcl.colindex(p, v[1], &col)) return slp_trns(p, rc);
  double step = strtod(v[2], nullptr);
  return slp_tcl.chgdeltatype(p, 1, &col, &type, &step);
}

namespace {

/* Kind of a control for the multistart job: 1 integer, 2 double, 0
 * unsupported (or unknown); the name with or without its prefix. */
int control_kind(const std::string &name, int *code) {
  *code = slp_param_code(name.c_str());
  // The prefixed form is tried only when the name as given is unknown. A code still 0 afterwards
  // skips the registry search below and tells the caller that the name is unknown.
  if (!*code) *code = slp_param_code(("TSLP_" + name).c_str());
  int c;
  const char *nm;
  int kind;
  for (int k = 0; *code && slp_param_at(k, &c, &nm, &kind); ++k)
    if (c == *code) return kind == 5 ? 1 : kind == 6 ? 2 : 0;
  return 0;
}

const char *param_name(int code) {
  int c, kind;
  const char *nm;
  for (int k = 0; slp_param_at(k, &c, &nm, &kind); ++k)
    if (c == code) return nm;
  return "";
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Reads blank-separated pairs with optional blanks around the equals sign and passes each to
// ms_addcontrol, then makes one closing call. Returns 1 at the first pair it cannot use, otherwise
// 0. A null spec is read as an empty one.
int add_controls(TSLPprob p, const char *spec) {
  const char *s = spec ? spec : "";
  int settings = 0;
  for (;;) {
    while (blank(*s)) ++s;
    if (!*s) break;
    // The name ends at a blank, an equals sign or 1024 characters. A longer one stops in mid-word,
    // finds no equals sign and is refused below.
    std::string name;
    while (*s && !blank(*s) && *s != '=' && name.size() < 1024) name += *s++;
    while (blank(*s)) ++s;
    if (*s != '=') {
      ts_printf(p, "1Expected an = sign after %s", name.c_str());
      return 1;
    }
    ++s;
    while (blank(*s)) ++s;
    std::string value;
    while (*s && !blank(*s) && value.size() < 1024) value += *s++;
    int code = 0, kind = control_kind(name, &code);
    // No return is needed here: an unknown name has kind 0, so the last branch below prints its
    // own message and returns 1.
    if (!code) ts_printf(p, "1Unrecognised control: '%s'", name.c_str());
    int rc;
    if (kind == 1) {
      // Base 0 accepts C notation: 16, 0x10 and 020 all give 16.
      int v = (int)strtol(value.c_str(), nullptr, 0);
      ts_printf(p, "1+integer control %s = %i", param_name(code), v);
      rc = slp_tcl.ms_addcontrol(p, "", code, 1, v, 0.0);
    } else if (kind == 2) {
      double v = strtod(value.c_str(), nullptr);
      ts_printf(p, "1+double  control %s = %g", param_name(code), v);
      rc = slp_tcl.ms_addcontrol(p, "", code, 0, 0, v);
    } else {
      ts_printf(p, "1Unsupported control type for '%s'", name.c_str());
      return 1;
    }
    if (rc) return 1;
    ++settings;
  }
  // The call with code 0 comes after all the controls and carries the job's description. It is
  // also made for an empty spec, which reports a job with 0 controls.
  if (slp_tcl.ms_addcontrol(p, "'custom run'", 0, 0, 0, 0.0)) return 1;
  ts_printf(p, "1Added multistart job with %i controls", settings);
  return 0;
}

bool refuse_presolved(TSLPprob p) {
  if (slp_check_problem(p) || !slp_tcl.presolved(p)) return false;
  ts_printf(p, "1Cannot initiate multistart in a presolved problem");
  // The handlers return 0 after a refusal, so this counter and the message are what show that it
  // happened.
  slp_ia(p, TSLP_ERRORTRAP)++;
  return true;
}

}  // namespace

TCL(ms_addcontrol) {
  if (int rc = slp_check_problem(p)) return rc;
  if (refuse_presolved(p)) return 0;
  words a{n, w};
  // The lock covers the controls and the closing call together. add_controls reports errors by
  // returning, so the unlock below is reached after a bad pair too.
  TSLPProbLock(p);
  // Just the first name word is parsed, so a list with blanks has to arrive as a single word.
  int rc = add_controls(p, a.first());
  TSLPProbUnlock(p);
  return rc;
}

TCL(ms_addpreset) {
  if (int rc = slp_check_problem(p)) return rc;
  if (refuse_presolved(p)) return 0;
  words a{n, w};
  auto v = a.names();
  if (v.empty()) {
    ts_printf(p, "1Missing preset");
    return 1;
  }
  // count is used when the command gives no second name; points picks the message printed at the
  // end. Preset names must match exactly.
  struct preset { const char *name; int number, count; bool points; } presets[] = {
      {"solvers", 1, INT_MAX, false},        {"slp_basic", 2, INT_MAX, false},
      {"slp_extended", 3, INT_MAX, false},   {"knitro_basic", 4, INT_MAX, false},
      {"knitro_extended", 5, INT_MAX, false}, {"initialvalues", 0, 100, true},
      {"initialfiltered", 6, 100, true}};
  for (auto &q : presets) {
    if (strcmp(q.name, v[0])) continue;
    // "initialvalues 20" gives 20 and "initialvalues" alone gives 100. Text that is no number
    // gives 0.
    int count = v.size() > 1 ? atoi(v[1]) : q.count;
    slp_tcl.msaddpreset(p, nullptr, q.number, count, nullptr);
    if (q.points) ts_printf(p, "1Added %i initial points to the multistart pool", count);
    else ts_printf(p, "1Added solver variations to the multistart pool");
    return 0;
  }
  ts_printf(p, "1Unrecognised preset: %s", v[0]);
  return 1;
}

namespace {
typedef int (*ampl_fn)(TSLPprob, const char *, const char *);
int ampl(TSLPprob p, int n, char **w, ampl_fn f) {
  words a{n, w};
  std::string file;
  // The last name counts here, where the other file commands take the first.
  const char *given = a.last();
  if (given) {
    file = given;
  } else {
    char buf[2048] = "";
    if (slp_tcl.strcontrol(p, 6010, buf, sizeof buf) == 0 && buf[0]) {
      file = buf;
    } else {
      buf[0] = 0;
      if (int rc = slp_tcl.probname(p, buf, sizeof buf)) return slp_trns(p, rc);
      file = buf;
    }
    // Unlike file_name, this path refuses an empty name instead of passing it on.
    if (file.empty()) return -3;
  }
  if (file.size() > 2047) file.resize(2047);
  // The routine receives one letter per flag word, so options must be typed as separate words: "-a
  // -b" passes "ab", "-ab" only "a".
  return f(p, file.c_str(), a.letters().c_str());
}
}  // namespace

TCL(writeamplsol) { return ampl(p, n, w, slp_tcl.writeamplsol); }
TCL(readamplsol) { return ampl(p, n, w, slp_tcl.readamplsol); }
