/* trns_iiswrite.cpp: an irreducible infeasible subsystem written to a file
 * (TRNSiiswrite): as a problem of its own in MPS or LP, so that it can be
 * read back and solved (it is infeasible), or as a CSV listing of its
 * members. */
#include "trns_internal.h"
#include "trns_textio.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Turns one irreducible infeasible subsystem of a loaded problem into a file. TRNSiiswrite fetches
// the member rows, columns and sides with get_members, then takes one of two paths. Type 1 lists
// the members as CSV text through write_csv. Type 0 has subsystem build a small matrix, loads it
// with its names into a temporary problem and has TRNSwriteprob write that. The arrays of this
// struct run in parallel: entry k of contype and duals belongs to rows[k], entry k of bndtype and
// rdcs to cols[k].
struct IisMembers {
  std::vector<int> rows, cols;
  std::vector<char> contype, bndtype;
  std::vector<double> duals, rdcs;
};

int get_members(TRNSprob p, int num, IisMembers *e) {
  int nr = 0, nc = 0;
  // The first call passes null arrays and asks for the two counts only; the second fills arrays
  // sized from them. isor and isoc are received and dropped.
  if (int rc = TRNSgetiisdata(p, num, &nr, &nc, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr))
    return rc;
  e->rows.resize(nr); e->contype.resize(nr); e->duals.resize(nr);
  e->cols.resize(nc); e->bndtype.resize(nc); e->rdcs.resize(nc);
  std::vector<char> isor(nr), isoc(nc);
  return TRNSgetiisdata(p, num, &nr, &nc, e->rows.data(), e->cols.data(), e->contype.data(),
                        e->bndtype.data(), e->duals.data(), e->rdcs.data(), isor.data(),
                        isoc.data());
}

std::string number(double v, bool bits) {
  char buf[40];
  if (bits) {
    // The bits of the double are copied out as an integer, so the text restores the exact value:
    // 1.0 gives 0x3ff0000000000000.
    uint64_t b;
    memcpy(&b, &v, sizeof b);
    snprintf(buf, sizeof buf, "0x%016llx", (unsigned long long)b);
  } else {
    // 17 significant digits are enough for a double to read back unchanged.
    snprintf(buf, sizeof buf, "%.17g", v);
  }
  return buf;
}

/* A CSV field: quoted when it holds a comma, a quote or a line end. */
std::string csv(const std::string &s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

/* The subsystem: the member rows with the sides that take part, the
 * columns those rows or the member bounds use, with only the member
 * bounds (every other bound free), and no objective. */
TrnsMatrix subsystem(TRNSprob p, const IisMembers &e, std::vector<std::string> *rnames,
                     std::vector<std::string> *cnames) {
  const TrnsMatrix &f = p->m;
  std::map<int, int> colAt;
  std::vector<int> cols;
  // Numbers the columns of the new matrix in order of first use; emplace fails for a column
  // already seen, so each is taken once.
  auto use = [&](int j) {
    if (colAt.emplace(j, (int)cols.size()).second) cols.push_back(j);
  };
  // Indexed by position in e.rows, which is the row number in the new matrix, not the row number
  // in p.
  std::vector<std::vector<std::pair<int, double>>> byRow(e.rows.size());
  std::map<int, size_t> memberRow;
  for (size_t k = 0; k < e.rows.size(); ++k) memberRow[e.rows[k]] = k;
  for (int j = 0; j < f.ncols; ++j)
    for (int k = f.start[j]; k < f.start[j + 1]; ++k) {
      auto it = memberRow.find(f.index[k]);
      if (it == memberRow.end() || f.value[k] == 0) continue;
      byRow[it->second].push_back({j, f.value[k]});
    }
  for (auto &r : byRow)
    for (auto &t : r) use(t.first);
  // A column whose bound is a member but which no member row uses still gets a place, with no
  // coefficients.
  for (int j : e.cols) use(j);
  TrnsMatrix m;
  m.nrows = (int)e.rows.size();
  m.ncols = (int)cols.size();
  for (size_t k = 0; k < e.rows.size(); ++k) {
    double lo, up;
    trns_row_bounds(f, e.rows[k], &lo, &up);
    char t = e.contype[k];
    // The member side decides the type, not the original row: an equality at 4 with only its lower
    // side in the subsystem becomes a G row with right side 4.
    if (t == 'L') { m.rowtype.push_back('L'); m.rhs.push_back(up); m.range.push_back(0); }
    else if (t == 'G') { m.rowtype.push_back('G'); m.rhs.push_back(lo); m.range.push_back(0); }
    else if (lo == up) { m.rowtype.push_back('E'); m.rhs.push_back(up); m.range.push_back(0); }
    else { m.rowtype.push_back('R'); m.rhs.push_back(up); m.range.push_back(up - lo); }
    rnames->push_back(trns_name(p, 1, e.rows[k]));
  }
  m.obj.assign(m.ncols, 0.0);
  // Free is the starting point, so a bound that is not a member cannot add to the infeasibility.
  m.lb.assign(m.ncols, -TRNS_INF);
  m.ub.assign(m.ncols, TRNS_INF);
  for (size_t k = 0; k < e.cols.size(); ++k) {
    int j = e.cols[k], c = colAt[j];
    char t = e.bndtype[k];
    if (t == 'L' || t == 'F') m.lb[c] = f.lb[j];
    if (t == 'U' || t == 'F') m.ub[c] = f.ub[j];
  }
  // Turns the row lists into columns. Rows are visited in ascending order, so the indices within a
  // column ascend too.
  std::vector<std::vector<std::pair<int, double>>> byCol(m.ncols);
  for (size_t r = 0; r < byRow.size(); ++r)
    for (auto &t : byRow[r]) byCol[colAt[t.first]].push_back({(int)r, t.second});
  m.start.push_back(0);
  for (auto &c : byCol) {
    for (auto &t : c) {
      m.index.push_back(t.first);
      m.value.push_back(t.second);
    }
    m.start.push_back((int)m.index.size());
  }
  // Columns are written as continuous whatever their type in p.
  m.coltype.assign(m.ncols, 'C');
  m.collimit.assign(m.ncols, 0.0);
  for (int j : cols) cnames->push_back(trns_name(p, 2, j));
  return m;
}

bool has_extension(const std::string &path) {
  size_t slash = path.rfind('/'), dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: out.d/iis has no extension.
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

int write_csv(TRNSprob p, const IisMembers &e, const std::string &path, bool bits) {
  const TrnsMatrix &f = p->m;
  std::string t = "Name,Type,Sense,Bound,Dual\n";
  for (size_t k = 0; k < e.rows.size(); ++k) {
    double lo, up;
    trns_row_bounds(f, e.rows[k], &lo, &up);
    char c = e.contype[k];
    double bound = c == 'G' ? lo : up;
    t += csv(trns_name(p, 1, e.rows[k])) + ",row," + (c == 'L' ? "LE" : c == 'G' ? "GE" : "EQ") +
         "," + number(bound, bits) + "," + number(e.duals[k], bits) + "\n";
  }
  for (size_t k = 0; k < e.cols.size(); ++k) {
    int j = e.cols[k];
    char c = e.bndtype[k];
    // A fixed column has equal bounds, so the lower one serves for FX.
    double bound = c == 'U' ? f.ub[j] : f.lb[j];
    t += csv(trns_name(p, 2, j)) + ",col," + (c == 'L' ? "LO" : c == 'U' ? "UP" : "FX") + "," +
         number(bound, bits) + "," + number(e.rdcs[k], bits) + "\n";
  }
  std::string err;
  if (trns_text_write(p, path, t, &err)) return trns_fail(p, TRNS_ERR_FILE, "%s", err.c_str());
  return 0;
}

} // namespace

extern "C" TRNS_API int TRNSiiswrite(TRNSprob p, int num, const char *file, int type,
                                     const char *flags) {
  TRNS_CHECK(p);
  if (!file || !*file) return trns_fail(p, TRNS_ERR_ARG, "no file name");
  if (type != 0 && type != 1) return trns_fail(p, TRNS_ERR_ARG, "unknown IIS file type %d", type);
  IisMembers e;
  if (int rc = get_members(p, num, &e)) return rc;
  bool bits = flags && strchr(flags, 'x');
  bool lp = flags && strchr(flags, 'l');
  std::string path = file;
  // The CSV path is used as given, with no extension added, and no temporary problem is created.
  if (type == 1) return trns_guard(p, [&] { return write_csv(p, e, path, bits); });
  if (!has_extension(path)) path += lp ? ".lp" : ".mps";
  std::vector<std::string> rnames, cnames;
  TrnsMatrix m = subsystem(p, e, &rnames, &cnames);
  TRNSprob q = nullptr;
  if (int rc = TRNScreateprob(&q)) return trns_fail(p, rc, "cannot create the IIS problem");
  int rc = trns_load_matrix(q, m);
  std::string names[2];
  // Names are packed one after another, each ended by a zero byte; std::string keeps its length
  // across them.
  for (auto &n : rnames) names[0] += n + '\0';
  for (auto &n : cnames) names[1] += n + '\0';
  // With no rows the last index would be -1, so the call is skipped.
  if (!rc && m.nrows) rc = TRNSaddnames(q, 1, names[0].data(), 0, m.nrows - 1);
  if (!rc && m.ncols) rc = TRNSaddnames(q, 2, names[1].data(), 0, m.ncols - 1);
  // Searched again because an extension may have been added above. For out.d/iis.mps the problem
  // name is iis.
  size_t slash = path.rfind('/'), dot = path.rfind('.');
  std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    base = path.substr(slash == std::string::npos ? 0 : slash + 1, dot - (slash == std::string::npos ? 0 : slash + 1));
  if (!rc) rc = TRNSsetprobname(q, base.c_str());
  // The temporary problem takes over p's file callbacks, so its output goes the way p's own would.
  if (!rc) TRNSsetfileio(q, p->fileopen, p->filewrite, p->filedata);
  std::string wflags = lp ? "l" : "m";
  if (bits) wflags += 'x';
  if (!rc) rc = TRNSwriteprob(q, path.c_str(), wflags.c_str());
  // Failures since q was created are gathered here. The message must be copied out before q is
  // destroyed, then reported on p.
  if (rc) {
    char msg[512] = "";
    TRNSgetlasterror(q, msg, sizeof msg);
    TRNSdestroyprob(q);
    return trns_fail(p, rc, "IIS %d: %s", num, msg);
  }
  TRNSdestroyprob(q);
  trns_ok(p);
  return 0;
}
