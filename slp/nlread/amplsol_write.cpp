/* amplsol_write.cpp: slp_writeamplsol: the problem's current SLP solution
 * as an AMPL solution file, in the .nl file's order, with the name map
 * beside it. */
#include "nlread.h"
#include "../augment/augment.h"

#include <cstring>
#include <memory>

namespace {

// Handed to unique_ptr so that every return path in write_files closes whatever was opened. The
// result of fclose is dropped here, so write errors have to be caught before the handle goes.
struct closer {
  void operator()(FILE *f) const {
    if (f) fclose(f);
  }
};
typedef std::unique_ptr<FILE, closer> file_ptr;

int open_out(TSLPprob p, const std::string &name, file_ptr *f) {
  f->reset(fopen(name.c_str(), "w"));
  if (*f) return 0;
  slp_report(p, 12008, name.c_str());
  return 32;
}

// The index is 0-based and size leaves out the terminating zero. When the optimizer refuses the
// request the name comes back empty, and the map then gets an empty line.
std::string item_name(TSLPprob p, int type, int index, int size) {
  std::vector<char> buf((size_t)size + 1, 0);
  int len = 0;
  if (TRNSgetnames((TRNSprob)p->trns, type, buf.data(), size + 1, &len, index, index)) return "";
  return std::string(buf.data());
}

// A null FILE is skipped, so the loops can write map lines without asking whether there is a map.
// The failure flag is sticky: after the first failed fprintf nothing more is written, and
// write_files tests it once at the end.
struct writer {
  TSLPprob p;
  FILE *sol, *map;
  const char *file;
  bool failed = false;
  void put(FILE *f, const char *fmt, double v) {
    if (f && !failed && fprintf(f, fmt, v) < 0) failed = true;
  }
  void line(FILE *f, const std::string &s) {
    if (f && !failed && fprintf(f, "%s\n", s.c_str()) < 0) failed = true;
  }
};

int write_files(TSLPprob p, const std::string &solname, const std::string &mapname,
                const char *flags, const slp_nl_order &ord) {
  bool duals = !strchr(flags, 'd'), primal = !strchr(flags, 'p');
  int n = slp_ncols(p), m = slp_nrows(p);
  // The spare element keeps data() usable even for a problem without rows.
  std::vector<double> x((size_t)n + 1, 0.0), pi((size_t)m + 1, 0.0);
  if (int rc = slp_getslpsol(p, primal ? x.data() : nullptr, nullptr, duals ? pi.data() : nullptr,
                             nullptr))
    return rc;
  int namelen = 0;
  if (int rc = slp_trns(p, TRNSgetintattrib((TRNSprob)p->trns, 1028, &namelen))) return rc;
  double tol = 0;   /* the binaries' tolerance: the optimizer's feasibility tolerance */
  if (int rc = slp_trns(p, TRNSgetdblcontrol((TRNSprob)p->trns, 7003, &tol))) return rc;
  // Opening with "w" empties an existing file, so the solution and the attributes are fetched
  // first: a failure there leaves old files alone.
  file_ptr sol, map;
  if (int rc = open_out(p, solname, &sol)) return rc;
  if (!strchr(flags, 'n'))
    if (int rc = open_out(p, mapname, &map)) return rc;
  writer w{p, sol.get(), map.get(), solname.c_str()};
  int M = (int)ord.con_row.size(), N = (int)ord.var_col.size();
  char head[300];
  snprintf(head, sizeof head, "  Solution found by the Tarnel-Optimizer %.8s\n  Date: %s\n  Time: %s\n",
           p->release, slp_build_date(), __TIME__);
  w.line(w.sol, head);
  w.line(w.sol, "Options\n3\n0\n1\n0");
  // The order is the one read_counts expects: rows, duals, columns, primal values. With 3 rows, 4
  // columns and flag d this writes 3, 0, 4, 4.
  for (int v : {M, duals ? M : 0, N, primal ? N : 0}) w.put(w.sol, "%.0f\n", v);
  w.put(w.map, "%.0f\n", duals ? M : 0);
  w.put(w.map, "%.0f\n", primal ? N : 0);
  for (int i = 0; duals && i < M; ++i) {
    int r = ord.con_row[(size_t)i];
    // Entries of con_row are 1-based, and 0 marks a row that is not in the problem: 5 reads pi[4],
    // while 0 writes a zero dual and takes its name from ord.
    w.put(w.sol, "%g\n", r ? pi[(size_t)r - 1] : 0.0);
    w.line(w.map, r ? item_name(p, 1, r - 1, namelen * 8) : ord.con_name[(size_t)i]);
  }
  for (int j = 0; primal && j < N; ++j) {
    int c = ord.var_col[(size_t)j];
    w.put(w.sol, "%g\n", c ? x[(size_t)c - 1] : slp_amplsol_extra_value(ord.var_extra[(size_t)j], x, tol));
    w.line(w.map, c ? item_name(p, 2, c - 1, namelen * 8) : ord.var_name[(size_t)j]);
  }
  // fprintf only fills a buffer, so a full disk may not show until the flush.
  if (!w.failed && (fflush(w.sol) || (w.map && fflush(w.map)))) w.failed = true;
  if (w.failed) {
    slp_report(p, 12104, solname.c_str());
    return 32;
  }
  return 0;
}

}  // namespace

int slp_writeamplsol(TSLPprob p, const char *file, const char *flags) {
  if (!flags) flags = "";
  for (const char *f = flags; *f; ++f)
    if (!strchr("fndp", *f)) {
      ts_printf(p, "4Error: unknown flag \"-%c\"\n", *f);
      return -3;
    }
  if (!file || !*file) {
    ts_printf(p, "4Error: No filename specified\n");
    return -10;
  }
  if (int rc = slp_check_problem(p)) return rc;
  if (int rc = slp_sync_dimensions(p)) return rc;
  if (slp_ncols(p) == 0) {
    ts_printf(p, "1Warning: problem has no variables, no file written\n");
    return 0;
  }
  if (slp_nrows(p) > 0) {
    if (int rc = slp_nlread_route.find_objective_row(p, 0)) return rc;
    if (int rc = slp_sync_dimensions(p)) return rc;
  }
  slp_nl_order ord;
  try {
    if (int rc = slp_amplsol_order(p, strchr(flags, 'f') != nullptr, &ord)) return rc;
    return write_files(p, slp_amplsol_name(file, ".sol"), slp_amplsol_name(file, ".nmap"), flags,
                       ord);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
}
