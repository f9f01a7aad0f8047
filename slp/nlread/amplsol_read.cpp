/* amplsol_read.cpp: slp_readamplsol: an AMPL solution file read back, each
 * value placed on the row or column that the name map names at its place
 * (or in order without a map), then loaded as the current solution. The
 * file is outside input: every count is checked before it sizes or
 * indexes anything. A file of a problem with semi-continuous,
 * partial-integer or set entities holds the rows and variables of their
 * reformulation too, under the names the writer gives them: with a map
 * those are read and left out (the problem has no such items), so such a
 * file may hold more rows and columns than the problem. */
#include "nlread.h"
#include "coef.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct closer {
  void operator()(FILE *f) const {
    if (f) fclose(f);
  }
};
typedef std::unique_ptr<FILE, closer> file_ptr;

int open_in(TSLPprob p, const std::string &name, file_ptr *f) {
  f->reset(fopen(name.c_str(), "rb"));
  if (*f) return 0;
  slp_report(p, 12008, name.c_str());
  return 32;
}

int fail(TSLPprob p, int rc, const char *text) {
  ts_printf(p, "4%s\n", text);
  return rc;
}

/* A decimal integer alone on the line (white space around allowed). */
bool parse_int(const std::string &s, int *v) {
  const char *b = s.c_str();
  char *e = nullptr;
  errno = 0;
  long x = strtol(b, &e, 10);
  if (e == b || errno || x < INT_MIN || x > INT_MAX) return false;
  while (*e == ' ' || *e == '\t') ++e;
  if (*e) return false;
  *v = (int)x;
  return true;
}

bool parse_double(const std::string &s, double *v) {
  const char *b = s.c_str();
  char *e = nullptr;
  *v = strtod(b, &e);
  if (e == b) return false;
  while (*e == ' ' || *e == '\t') ++e;
  return *e == 0;
}

struct reader {
  TSLPprob p;
  FILE *sol, *map;
  int rows, cols, namelen;
  int map_rows = 0, map_cols = 0;
  int misses = 0;
  int options = 0;
  bool getline(std::string *s) { return slp_amplsol_getline(sol, s); }
};

int read_map_header(reader &r) {
  std::string s;
  if (!slp_amplsol_getline(r.map, &s) || !parse_int(s, &r.map_rows))
    return fail(r.p, -10, "Error: cannot read number of rows from map file");
  if (!slp_amplsol_getline(r.map, &s) || !parse_int(s, &r.map_cols))
    return fail(r.p, -10, "Error: cannot read number of columns from map file");
  if (r.map_rows != r.rows || r.map_cols != r.cols - 1)
    ts_printf(r.p, "1Warning: map file with different sizes than loaded problem (check SOSs and "
                   "global entities)\n");
  return 0;
}

/* Steps 5 to 7: the message block, then "Options" and the option lines. */
int read_preamble(reader &r) {
  std::string s;
  const char *nodata = "Error: solution file invalid (no data) or I/O error";
  if (!r.getline(&s)) return fail(r.p, -2, nodata);
  while (!s.empty())
    if (!r.getline(&s)) return fail(r.p, -2, nodata);
  do {
    if (!r.getline(&s)) return fail(r.p, -2, nodata);
  } while (s.empty());
  if (s.compare(0, 7, "Options") != 0) {
    if (s[0] == 'O') {
      ts_printf(r.p, "4Error: invalid solution file preamble, beginning with %.7s\n", s.c_str());
      return -3;
    }
    return fail(r.p, -10, "Error: \"Options\" preamble missing");
  }
  std::string opt = s;
  if (!r.getline(&s)) {
    ts_printf(r.p, "4Error: invalid solution file beginning with %s\n", opt.c_str());
    return -3;
  }
  if (!parse_int(s, &r.options) || r.options < 3 || r.options > 6) {
    ts_printf(r.p, "4Error: the number of options should be between 3 and 6, read %d\n",
              parse_int(s, &r.options) ? r.options : 0);
    return -3;
  }
  int lines = r.options >= 5 ? r.options - 2 : r.options;
  for (int k = 0; k < lines; ++k)
    if (!r.getline(&s)) return fail(r.p, -2, "Error: premature end of solution file or I/O error");
  return 0;
}

/* Step 8: the four counts. */
int read_counts(reader &r, int c[4]) {
  std::string s;
  for (int k = 0; k < 4; ++k)
    if (!r.getline(&s) || !parse_int(s, &c[k]) || c[k] < 0)
      return fail(r.p, -10, "Error: could not read size of problem");
  if (r.map) {
    if (c[2] != r.map_cols)
      return fail(r.p, -10, "Error: mismatch between number of columns in map file and solution file");
    if (c[0] != r.map_rows)
      return fail(r.p, -10, "Error: mismatch between number of rows in map file and solution file");
  }
  /* with a map, the reformulation's rows and variables come on top of the
     problem's: each value is placed by its name */
  if (c[0] > r.rows && !r.map) {
    ts_printf(r.p, "4Error: solution file declares %d rows but problem has %d\n", c[0], r.rows);
    return -3;
  }
  if (c[2] > r.cols && !r.map) {
    ts_printf(r.p, "4Error: solution file declares %d columns but problem has %d\n", c[2], r.cols);
    return -3;
  }
  /* only as many values as there are items: more cannot be placed */
  if (c[1] > c[0] || c[3] > c[2])
    return fail(r.p, -10, "Error: could not read size of problem");
  if (r.options >= 5 && !r.getline(&s))
    return fail(r.p, -2, "Error: premature end of solution file or I/O error");
  return 0;
}

void miss(reader &r, const char *fmt, const std::string &name) {
  if (++r.misses <= 10) ts_printf(r.p, fmt, name.c_str());
}

/* A name the writer gives a row or variable of the reformulation of an
 * entity (slp_writeamplsol, and the .nl writer alike). */
bool reformulation_name(const std::string &n) {
  for (const char *pre : {"semi_", "partial_", "sos1_", "sos2_", "supVar"})
    if (n.compare(0, strlen(pre), pre) == 0) return true;
  return false;
}

/* Steps 10 and 13: count values, each placed by its name in the map; a
 * value of the reformulation, or one whose place is past the problem's
 * items, is read and left out. */
int read_values(reader &r, bool rowkind, int count, int declared, std::vector<double> &out) {
  std::string name, s;
  int limit = rowkind ? r.rows : r.cols;
  for (int i = 0; i < count; ++i) {
    int slot = i;
    if (r.map) {
      if (!slp_amplsol_getline(r.map, &name)) {
        ts_printf(r.p, rowkind ? "4Error: name map file terminated after %d rows out of %d\n"
                               : "4Error: name map file terminated after %d columns out of %d\n",
                  i, rowkind ? r.map_rows : r.map_cols);
        return -10;
      }
      if ((int)name.size() > r.namelen) name.resize((size_t)r.namelen);
      int k = -1;
      if (TRNSgetindex((TRNSprob)r.p->trns, rowkind ? 1 : 2, name.c_str(), &k) == 0 && k >= 0 &&
          k < limit) {
        slot = k;
      } else if (reformulation_name(name)) {
        slot = -1;
      } else {
        miss(r, rowkind ? "1Warning: problem does not have row named %s or index mismatch\n"
                        : "1Warning: problem does not have column named %s\n",
             name);
        if (i >= limit) slot = -1;
      }
    }
    double v;
    if (!r.getline(&s) || !parse_double(s, &v)) {
      ts_printf(r.p, rowkind ? "4Error: premature end of solution file or I/O error, could not "
                               "read multiplier u_%d\n"
                             : "4Error: premature end of solution file or I/O error, could not "
                               "read solution x_%d\n",
                slot < 0 ? i : slot);
      return -10;
    }
    if (slot >= 0) out[(size_t)slot] = v;
  }
  (void)declared;
  return 0;
}

/* Step 11: the map's remaining row names. */
int skip_row_names(reader &r, int read) {
  std::string name;
  for (int i = read; r.map && i < r.map_rows; ++i)
    if (!slp_amplsol_getline(r.map, &name)) {
      ts_printf(r.p, "4Error: name map file terminated after %d rows out of %d\n", i, r.map_rows);
      return -10;
    }
  return 0;
}

/* Step 15: an optional "objno %d %d" line. */
int read_status(reader &r) {
  std::string s;
  if (!r.getline(&s) || s.empty()) return 0;
  int a, b;
  char extra;
  if (sscanf(s.c_str(), " objno %d %d %c", &a, &b, &extra) != 2)
    return fail(r.p, -3, "Error: status line present but cannot read the solution status");
  return 0;
}

int read_all(reader &r, bool with_map) {
  if (with_map) {
    if (int rc = read_map_header(r)) return rc;
  } else {
    ts_printf(r.p, "1Warning: name map file missing, variable values read in appearing order\n"
                   "This might be inconsistent with the order in which they appear in the "
                   "problem)\n");
  }
  if (int rc = read_preamble(r)) return rc;
  int c[4];
  if (int rc = read_counts(r, c)) return rc;
  std::vector<double> duals((size_t)r.rows + 1, 0.0), values((size_t)r.cols + 1, 0.0);
  if (int rc = read_values(r, true, c[1], c[0], duals)) return rc;
  if (int rc = skip_row_names(r, c[1])) return rc;
  int eq = slp_ia(r.p, TSLP_EQUALSCOLUMN);
  if (c[3] > 0 && eq >= 1 && eq <= r.cols) values[(size_t)eq - 1] = 1.0;
  if (int rc = read_values(r, false, c[3], c[2], values)) return rc;
  if (r.misses > 10) ts_printf(r.p, "1%d warnings suppressed\n", r.misses - 10);
  if (int rc = read_status(r)) return rc;
  int nv = std::min(c[3], r.cols), nd = std::min(c[1], r.rows);
  return slp_coef_load_solution(r.p, nv ? values.data() : nullptr, nd ? duals.data() : nullptr,
                                nv, nd);
}

}  // namespace

int slp_readamplsol(TSLPprob p, const char *file, const char *flags) {
  if (!flags) flags = "";
  for (const char *f = flags; *f; ++f)
    if (*f != 'n') {
      ts_printf(p, "4Error: unknown flag \"-%c\"\n", *f);
      return -3;
    }
  if (!p || !p->trns) {
    if (p) ts_printf(p, "4Error: No problem in memory, cannot read solution\n");
    return -10;
  }
  if (!file || !*file) return fail(p, -10, "Error: No filename specified");
  if (int rc = slp_check_problem(p)) return rc;
  if (slp_nrows(p) > 0)
    if (int rc = slp_nlread_route.find_objective_row(p, 0)) return rc;
  if (int rc = slp_sync_dimensions(p)) return rc;
  bool with_map = !strchr(flags, 'n');
  reader r{p, nullptr, nullptr, slp_nrows(p), slp_ncols(p), 0};
  if (int rc = slp_trns(p, TRNSgetintattrib((TRNSprob)p->trns, 1028, &r.namelen))) return rc;
  r.namelen *= 8;
  file_ptr sol, map;
  try {
    if (int rc = open_in(p, slp_amplsol_name(file, ".sol"), &sol)) return rc;
    if (with_map)
      if (int rc = open_in(p, slp_amplsol_name(file, ".nmap"), &map)) return rc;
    r.sol = sol.get();
    r.map = map.get();
    return read_all(r, with_map);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
}
