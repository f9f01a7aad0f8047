/*
 * Turns the choices of the matrix dialog into run settings and solves a matrix file with them, one
 * strategy after the other. runAll calls runStrategy for each marked strategy, which creates a
 * fresh problem, applies the strategy's control text, reads the file and solves the relaxation.
 * The LP status then selects infeasibility analysis and repair, the global search or the N-best
 * search. The strategies share one snapshot store and one IIS record, so a later run can replace
 * what an earlier one left there. The summary prints from that store, so it has to come after the
 * solution was fetched.
 */
#include "matrix_optimise.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "trns_pool.h"
#include "nls_strings.h"

namespace qen {

// The array size is fixed by kStrategies, so raising that constant without adding a text here
// leaves a null pointer at the end.
const char *const kInitialStrategyTexts[kStrategies] = {
    "\r\n\r\n\r\n\r\n",
    "(MIP: aggressive root cuts)\r\nCUTSTRATEGY=3\r\nGOMCUTS=5\t(or 10)\r\n\r\n\r\n",
    "(MIP: aggressive in-tree cuts)\r\nCUTFREQ=2\t\t(or 5)\r\nCUTDEPTH=1000\t(large number)\r\n"
    "(for overall aggressive cutting, also add CUTSTRATEGY=3,GOMCUTS=5)\r\n\r\n",
    "(MIP: low overhead - decrease time to first solution)\r\nCOVERCUTS=4\t\t(limited cutting)\r\n"
    "LNPITERLIMIT=0\t(turn off lift-and-project cuts)\r\nSBBEST=0\t\t(turn off strong branching)\r\n\r\n",
    "(Try other settings here)\r\n(or use as scratch pad - uncheck box to prevent from running)\r\n"
    "(You must click on \"Start\" to save strategies)\r\n\r\n\r\n"};

// The limits 2 and 50 are repeated in bestCountValid; change both together.
const char *const kBestCountMessage = "Number of N best solutions must be between 2 and 50";

// All strategies are written, even empty ones, because loadStrategies knows a strategy only by its
// position. A running strategy with the text "A=1" becomes the bytes 01 07 followed by A=1. Bytes
// 05 and 07 inside a text do no harm, since the flag is read only right after a separator.
std::string storeStrategies(const Strategy s[kStrategies]) {
  std::string out;
  for (int i = 0; i < kStrategies; ++i) {
    out += '\x01';
    out += s[i].run ? '\x07' : '\x05';
    /* a strategy's text cannot hold the separator */
    for (char c : s[i].text)
      if (c != '\x01') out += c;
  }
  return out;
}

// A part reaches from one separator to the next or to the end of the string. Bytes before the
// first separator are skipped, and a string without a separator returns 0 and changes nothing.
int loadStrategies(const std::string &stored, Strategy s[kStrategies]) {
  size_t p = 0;
  int k = 0;
  for (; k < kStrategies; ++k) {
    size_t a = stored.find('\x01', p);
    if (a == std::string::npos) break;
    size_t e = stored.find('\x01', a + 1);
    if (e == std::string::npos) e = stored.size();
    // A separator that is the last byte has no flag after it; the strategy then counts as skipped,
    // with an empty text.
    char flag = a + 1 < stored.size() ? stored[a + 1] : '\x05';
    s[k].run = flag != '\x05';
    // The test keeps the unsigned length e - a - 2 from wrapping when the part holds no flag. With
    // a = 0 and e = 5 the text is the 3 characters from offset 2.
    s[k].text = a + 2 <= e ? stored.substr(a + 2, e - a - 2) : std::string();
    // p stays on the next separator, not behind it, because the next pass searches for that
    // separator again.
    p = e;
  }
  return k;
}

// checked is read only when more is true. The texts are left alone; only the run flags change.
void confirmStrategies(Strategy s[kStrategies], const bool checked[kStrategies], bool more) {
  for (int i = 0; i < kStrategies; ++i) s[i].run = more ? checked[i] : i == 0;
}

namespace {

// The length test comes first, since s.size() - n would wrap for a shorter string. The casts are
// needed because tolower is undefined for negative char values, which non-ASCII file names can
// hold.
bool endsWithNoCase(const std::string &s, const char *suffix) {
  size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower((unsigned char)s[s.size() - n + i]) != std::tolower((unsigned char)suffix[i])) return false;
  return true;
}

} // namespace

// Looks at the first run of letters on each line and returns at the first line where it is a
// keyword standing alone. "Maximize" on its own line gives 1, while "min: x" and "min2" do not
// count, because a colon or a digit follows the letters.
int detectLpSenseText(const std::string &text) {
  /* section keywords stand alone at the start of a line (after blanks) */
  static const char *const kMin[] = {"MINIMIZE", "MINIMISE", "MINIMUM", "MIN"};
  static const char *const kMax[] = {"MAXIMIZE", "MAXIMISE", "MAXIMUM", "MAX"};
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    size_t a = pos;
    while (a < end && (text[a] == ' ' || text[a] == '\t')) ++a;
    size_t b = a;
    while (b < end && std::isalpha((unsigned char)text[b])) ++b;
    std::string word = text.substr(a, b - a);
    for (char &c : word) c = (char)std::toupper((unsigned char)c);
    /* the keyword ends the word: nothing but blanks, a line end or a
       comment may follow on its line */
    size_t c = b;
    while (c < end && (text[c] == ' ' || text[c] == '\t' || text[c] == '\r')) ++c;
    // Lines are cut at '\n' only, so in a file with CRLF ends the '\r' is still part of the line.
    // It was passed over as a blank above; otherwise no keyword would stand alone in such a file.
    bool alone = c == end || text[c] == '\\';
    if (alone && !word.empty()) {
      for (const char *k : kMin)
        if (word == k) return 0;
      for (const char *k : kMax)
        if (word == k) return 1;
    }
    // On a last line without '\n' this puts pos one past the size, which ends the loop.
    pos = end + 1;
  }
  return -1;
}

// Only the first 16384 bytes are examined, so a sense keyword further down gives -1 like a missing
// one.
int detectLpSense(const std::string &path) {
  if (!endsWithNoCase(path, ".lp")) return -1;
  std::ifstream f(FromNlsString(path), std::ios::binary);
  if (!f) return -1;
  std::string text(16384, '\0');
  f.read(&text[0], (std::streamsize)text.size());
  // A file shorter than the buffer puts the stream into a failed state, but gcount still tells how
  // much was read; the rest of the buffer is cut off here.
  text.resize((size_t)f.gcount());
  if (text.empty()) return -1;
  if (text.size() < 16384 && text.find('\0') != std::string::npos) return -1;
  return detectLpSenseText(text);
}

// The loop stops once v reaches 1000000, so the result has at most seven digits and cannot
// overflow: "12345678" gives 1234567. "12abc" gives 12; an empty text or one starting with a sign
// gives 0.
int bestCountValue(const std::string &text) {
  long v = 0;
  for (size_t i = 0; i < text.size() && std::isdigit((unsigned char)text[i]) && v < 1000000; ++i)
    v = v * 10 + (text[i] - '0');
  return (int)v;
}

// A text without leading digits counts as 0 and fails the lower limit. A number cut short by
// bestCountValue is still far above 50, so the cut cannot make it valid.
bool bestCountValid(const std::string &text) {
  int v = bestCountValue(text);
  return v >= 2 && v <= 50;
}

// The last suffix alone decides: "model.lp.gz" gives "z" without "l", and "model.mps" gives an
// empty string.
std::string matrixReadOptions(const std::string &path) {
  if (endsWithNoCase(path, ".gz")) return "z";
  if (endsWithNoCase(path, ".lp")) return "l";
  return std::string();
}

// The default covers 1 and also values outside 0 to 3, so the caller always gets a usable flag
// string.
const char *algorithmFlags(int a) {
  switch (a) {
  case 0: return "p";
  case 2: return "b";
  case 3: return "n";
  default: return "d";
  }
}

// runStrategy also uses 4 when the repair call itself fails. An unknown status gives an empty
// text.
std::string repairStatusText(int status) {
  switch (status) {
  case 0: return "Relaxed optimum found.";
  case 1: return "Relaxed problem is infeasible.";
  case 2: return "Relaxed problem is unbounded.";
  case 3: return "Solution of the relaxed problem is non-optimal with respect to original objective.";
  case 4: return "Error repairing infeasible problem.";
  case 5: return "Numerical instability detected.";
  default: return std::string();
  }
}

std::string analyseIis(TRNSprob p, IisData *d) {
  d->clear();
  // clear() empties the subsets and the line count but not this flag, so a failure from an earlier
  // analysis has to be reset here.
  d->failed = false;
  // This exit leaves failed at false; the caller recognises it only by the returned text.
  if (TRNSiisall(p) != 0) return "Unable to analyse infeasibilities, TRNSiisall has returned error.";
  int n = 0;
  TRNSgetintattrib(p, TRNS_NUMIIS, &n);
  OptimizerAccess &opt = trnsAccess();
  d->subsets.clear();
  d->subsets.resize((size_t)std::max(n, 0));
  // The library numbers the sets from 1, while subsets is indexed from 0.
  for (int k = 1; k <= n; ++k) {
    IisSubset &s = d->subsets[(size_t)k - 1];
    int nr = 0, nc = 0;
    // The first call passes null arrays to get only the sizes; the second, after the vectors were
    // sized, fills them.
    if (TRNSgetiisdata(p, k, &nr, &nc, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr) != 0) {
      // clear() destroys the subset that s refers to, so s must not be used after it.
      d->clear();
      d->failed = true;
      return "Exception thrown during IIS analysis.";
    }
    s.rows.resize((size_t)nr); s.rowSides.resize((size_t)nr); s.rowDuals.resize((size_t)nr);
    s.rowIsolations.resize((size_t)nr);
    s.cols.resize((size_t)nc); s.colBoundTypes.resize((size_t)nc); s.colDuals.resize((size_t)nc);
    s.colIsolations.resize((size_t)nc);
    TRNSgetiisdata(p, k, &nr, &nc, s.rows.data(), s.cols.data(), s.rowSides.data(), s.colBoundTypes.data(),
                   s.rowDuals.data(), s.colDuals.data(), s.rowIsolations.data(), s.colIsolations.data());
    // A subset with 3 rows and 2 columns adds 2 + 2 + 3 = 7 lines.
    d->lines += 2;
    for (int j = 0; j < nc; ++j) {
      ++d->lines;
      int c = s.cols[(size_t)j];
      double v = 0;
      if (s.colBoundTypes[(size_t)j] == 'L') TRNSgetlb(p, &v, c, c);
      else TRNSgetub(p, &v, c, c);
      s.colBounds.push_back(v);
      s.colNames.push_back(opt.name(p, 2, c));
    }
    for (int i = 0; i < nr; ++i) {
      ++d->lines;
      int r = s.rows[(size_t)i];
      char type = 0;
      double range = 0, rhs = 0;
      TRNSgetrowtype(p, &type, r, r);
      TRNSgetrhsrange(p, &range, r, r);
      TRNSgetrhs(p, &rhs, r, r);
      // For a range row the right-hand side is the upper limit and the lower one lies range below
      // it. With rhs 10 and range 4, side 'L' lists 10 and the other side lists 6.
      s.rowBounds.push_back(type == 'R' && s.rowSides[(size_t)i] != 'L' ? rhs - range : rhs);
      s.rowNames.push_back(opt.name(p, 1, r));
    }
  }
  // runStrategy compares this text literally before it enables the write-out, so a new wording has
  // to be changed there too.
  return "Infeasibility analysis complete.";
}

// The file name, N, the N-best and repair switches and the two loading switches are not stored.
void captureMatrixChoices(const MatrixRunSettings &s, IDESettingsRecord *r) {
  r->set(IDESettingsRecord::OffMatrixAlgorithm, s.algorithm);
  r->set(IDESettingsRecord::OffMatrixSense, s.sense);
  r->set(IDESettingsRecord::OffMatrixKind, s.kind);
  r->set(IDESettingsRecord::OffMatrixSummary, s.writeSummary);
  r->set(IDESettingsRecord::OffMatrixWriteFile, s.writeSolutionFile);
  r->set(IDESettingsRecord::OffMatrixAnalyze, s.analyze);
  r->setStrategy(storeStrategies(s.strategies));
}

// A number outside its range keeps the value already in s, so s should hold sensible settings
// before the call. A stored sense of 7, for instance, leaves s->sense as it was.
std::string applyMatrixChoices(const IDESettingsRecord &r, MatrixRunSettings *s) {
  auto in = [&](size_t off, int lo, int hi, int fallback) {
    int v = r.get(off);
    return v >= lo && v <= hi ? v : fallback;
  };
  s->algorithm = in(IDESettingsRecord::OffMatrixAlgorithm, 0, 3, s->algorithm);
  s->sense = in(IDESettingsRecord::OffMatrixSense, 0, 1, s->sense);
  s->kind = in(IDESettingsRecord::OffMatrixKind, 0, 2, s->kind);
  s->writeSummary = r.get(IDESettingsRecord::OffMatrixSummary) != 0;
  s->writeSolutionFile = r.get(IDESettingsRecord::OffMatrixWriteFile) != 0;
  s->analyze = r.get(IDESettingsRecord::OffMatrixAnalyze) != 0;
  std::string stored = r.strategy();
  loadStrategies(stored, s->strategies);
  return stored;
}

// Called by the N-best search to make room in a full pool. It asks for candidates by objective and
// then by diversity, and deletes them from the pool. A return of 1 means that a library call
// failed.
int matrixSolutionCull(void *mse, TRNSprob, void *msp, void *, int *maxsol, double, double B, int,
                       int *flag, int *result) {
  TRNSmse e = static_cast<TRNSmse>(mse);
  TRNSmsp s = static_cast<TRNSmsp>(msp);
  int M = maxsol ? *maxsol : 0, held = 0;
  if (M <= 0) return 0;
  if (TRNS_mse_getintattrib(e, TRNS_MSE_SOLUTIONS, &held) != 0) return 1;
  // Below the limit there is still room, so nothing is deleted.
  if (held < M) return 0;
  int a = 0, b = 0;
  if (TRNS_mse_getintcontrol(e, TRNS_MSE_CULLOBJECT, &a) || TRNS_mse_getintcontrol(e, TRNS_MSE_CULLDIVERSE, &b))
    return 1;
  // One buffer serves all the queries below, so it takes the larger count: 3 and 5 give 5 entries.
  // At least one is needed for the fallback query, which asks for a single candidate.
  std::vector<int> list((size_t)std::max(std::max(a, b), 1));
  int deleted = 0, k = 0, st = 0;
  if (a >= 0) {
    if (TRNS_mse_getcullchoice(e, TRNS_MSE_METRIC_MIPOBJECT, list.data(), a, &k, B, 0.0, flag)) return 1;
    for (int i = 0; i < k; ++i)
      if (TRNS_msp_delsol(s, list[(size_t)i], &st)) return 1;
    deleted += k;
  }
  // This query reuses list and k, so the deletions of the first one must be finished by now.
  if (b >= 0) {
    if (TRNS_mse_getcullchoice(e, TRNS_MSE_METRIC_DIVERSITY, list.data(), b, &k, 0.0, 0.0, flag)) return 1;
    for (int i = 0; i < k; ++i)
      if (TRNS_msp_delsol(s, list[(size_t)i], &st)) return 1;
    deleted += k;
  }
  int decision;
  // Neither query chose a solution or set the flag although the pool is full, so one more
  // candidate is asked for by objective.
  if (*flag == 0 && deleted == 0) {
    if (TRNS_mse_getcullchoice(e, TRNS_MSE_METRIC_MIPOBJECT, list.data(), 1, &k, B, 0.0, flag)) return 1;
    if (*flag == 0 && k > 0) {
      if (TRNS_msp_delsol(s, list[0], &st)) return 1;
      deleted = 1;
      decision = 1;
    } else {
      decision = 0;
    }
  } else {
    decision = a;
  }
  if ((*flag != 0) != (deleted == 1) && decision >= 0) *result = 1;
  return 0;
}

namespace {

// Has the typed handles the library's callback expects; matrixSolutionCull itself is declared with
// void pointers.
int cullTrampoline(TRNSmse e, TRNSprob p, TRNSmsp s, void *data, int *maxsol, double A, double B, int word,
                   int *flag, int *result) {
  return matrixSolutionCull(e, p, s, data, maxsol, A, B, word, flag, result);
}

std::string lastError(TRNSprob p) {
  char buf[1024] = "";
  TRNSgetlasterror(p, buf, sizeof buf);
  return buf;
}

} // namespace

/* A sink that does not follow the run's end, its solutions or the IIS
   write-out leaves them (out of line: one copy for every sink). */
void MatrixRunSink::runEnded() {}
void MatrixRunSink::solutionsChanged() {}
void MatrixRunSink::writeOutEnabled(bool) {}
void MatrixRunSink::showWait(const std::string &) {}
void MatrixRunSink::closeWait() {}
void MatrixRunSink::errorBox(const std::string &) {}

// A strategy that fails reports it and returns normally, so the loop goes on with the next one.
// The result is that of the last strategy run, even if an earlier one did better.
MatrixRunResult MatrixOptimiser::runAll(const MatrixRunSettings &s) {
  MatrixRunResult last;
  for (int i = 0; i < kStrategies; ++i)
    if (s.strategies[i].run) last = runStrategy(s, i);
  return last;
}

MatrixRunResult MatrixOptimiser::runAllTrapped(const MatrixRunSettings &s, bool *failed) {
  *failed = false;
  if (!trapExceptions) return runAll(s);
  try {
    // When an exception leaves runStrategy, its Cleanup object has already released the problem by
    // the time the handler below runs.
    return runAll(s);
  } catch (...) {
    *failed = true;
    return MatrixRunResult();
  }
}

// Expects the relaxation to be solved and the snapshot's columns to be captured. The matching
// objective values and solutions are then written to the store.
void MatrixOptimiser::nBest(const MatrixRunSettings &s, TRNSprob p, void *mse, void *msp) {
  TRNSmse e = static_cast<TRNSmse>(mse);
  TRNSmsp pool = static_cast<TRNSmsp>(msp);
  int N = s.bestCount;
  int rc = s.sense == 1 ? TRNS_mse_maxim(e, p, pool, cullTrampoline, nullptr, &N)
                        : TRNS_mse_minim(e, p, pool, cullTrampoline, nullptr, &N);
  if (rc) {
    // The store still holds the relaxed solution that runStrategy fetched just before this call.
    report(lastError(p));
    return;
  }
  int n = 0, K = 0;
  TRNSgetintattrib(p, 1214, &n);
  TRNS_mse_getintattrib(e, TRNS_MSE_SOLUTIONS, &K);
  std::vector<int> ids((size_t)std::max(N, 1));
  int got = 0, total = 0;
  if (N > 0) TRNS_mse_getsollist(e, TRNS_MSE_METRIC_MIPOBJECT, 1, N, ids.data(), &got, &total);
  // Limited by the ids returned, the solutions held and the number asked for: with N = 5 and 3
  // solutions found, 3 are shown.
  int shown = std::min(got, std::min(K, N));
  // Must come before the loop, which writes to objectiveValues and solutions by index.
  store_.resizeSolutions(shown);
  std::vector<double> x((size_t)std::max(n, 1), 0.0);
  ProblemSnapshot &snap = store_.snapshot;
  for (int k = 0; k < shown; ++k) {
    double metric = 0;
    int st = 0;
    TRNS_mse_getsolmetric(e, ids[(size_t)k], &st, TRNS_MSE_METRIC_MIPOBJECT, &metric);
    TRNS_msp_getsol(pool, ids[(size_t)k], &st, x.data(), nullptr, 0, n - 1, nullptr);
    snap.objectiveValues[(size_t)k] = metric;
    for (int j = 0; j < n && j < (int)snap.columns.size(); ++j) {
      snap.columns[(size_t)j].value = x[(size_t)j];
      snap.solutions[(size_t)k][(size_t)j] = x[(size_t)j];
      snap.columns[(size_t)j].reducedCost = kNoValue;
    }
  }
}

namespace {
// Both forms are at least 13 characters wide, so the columns line up. Magnitudes above 1e29 stand
// for a missing value.
std::string summaryNumber(double v) {
  char text[40];
  if (std::fabs(v) > 1e29) std::snprintf(text, sizeof text, "%13s", "N/A yet");
  else std::snprintf(text, sizeof text, "%13g", v);
  return text;
}
} // namespace

void MatrixOptimiser::summary(TRNSprob p) {
  int units = 0;
  TRNSgetintattrib(p, 1028, &units);
  // The library gives the name length in units of 8 characters, so 2 units make a field of 16.
  int w = units * 8;
  sink_.outputText("", 0);
  sink_.outputText("", 0);
  sink_.outputText("Nonzero elements in the solution vector:", 9);
  std::string head = "Name ";
  if ((int)head.size() < w) head.append((size_t)w - head.size(), ' ');
  sink_.outputText(head + "      Solution  Reduced cost", 8);
  for (const ColumnInfo &c : store_.snapshot.columns) {
    // Values this close to zero are taken as solver rounding and left out; 0.000004 is not listed.
    if (std::fabs(c.value) < 1e-5) continue;
    /* the name at its full length, right-aligned in the name field */
    std::string name = c.name;
    if ((int)name.size() < w) name.insert(0, (size_t)w - name.size(), ' ');
    /* an infeasible problem has no values, a MIP solution no reduced
       costs: not available, as the lists say */
    sink_.outputText(name + " " + summaryNumber(c.value) + " " + summaryNumber(c.reducedCost),
                     summaryLines % 2 == 0 ? 7 : 8);
    ++summaryLines;
  }
}

// Each return after runStarted calls runEnded first. Once the Cleanup object exists, the problem
// is still alive during that call and is released only afterwards, so a new early return must keep
// this pairing.
MatrixRunResult MatrixOptimiser::runStrategy(const MatrixRunSettings &s, int i) {
  MatrixRunResult res;
  const std::string &file = s.matrixFile;
  std::string opts = matrixReadOptions(file);
  if (file.find('.') == std::string::npos) {
    report("Filename is wrong or no file was specified.");
    return res;
  }
  char banner[256] = "";
  TRNSgetbanner(banner);
  sink_.outputText(std::string(banner) + "\r\n", 2);
  sink_.runStarted(i);
  TRNSmse mse = nullptr;
  TRNSmsp msp = nullptr;
  TRNSprob p = nullptr;
  // The chain stops at the first failure and leaves the later handles null, hence the tests before
  // each destroy call. Cleanup does not exist yet, so this branch releases by hand.
  if (TRNS_mse_create(&mse) || TRNS_msp_create(&msp) || TRNScreateprob(&p)) {
    report("Could not create problem for Optimizer run");
    if (p) TRNSdestroyprob(p);
    if (msp) TRNS_msp_destroy(msp);
    if (mse) TRNS_mse_destroy(mse);
    sink_.runEnded();
    return res;
  }
  TRNS_msp_setintcontrol(msp, 6213, 1);
  sink_.currentProblem(p);
  tell(p, 7);
  // Runs on every return below and when an exception passes through. The sink drops its pointer
  // first, so that the stop command no longer gets this problem, and event 8 is sent while the
  // problem still exists.
  struct Cleanup {
    MatrixOptimiser &o;
    TRNSprob p;
    TRNSmse e;
    TRNSmsp s;
    // A reference, because loaded is still false when this object is built; a copy would never let
    // keepProblem be called.
    const bool &loaded;
    ~Cleanup() {
      o.sink_.currentProblem(nullptr);
      o.tell(p, 8);
      if (o.detachProgress) o.detachProgress(p);
      TRNS_msp_probdetach(s, p);
      TRNSremovecbmessage(p, nullptr, nullptr);
      // keepProblem is asked only for a problem that was read. If it returns true the receiver
      // owns the problem; otherwise it is destroyed here.
      if (!(o.keepProblem && loaded && o.keepProblem(p))) TRNSdestroyprob(p);
      TRNS_msp_destroy(s);
      TRNS_mse_destroy(e);
    }
  } cleanup{*this, p, mse, msp, res.loaded};
  // The lambda captures nothing, so that it converts to a plain function pointer; the sink travels
  // through the data argument. The cast back needs exactly a MatrixRunSink pointer, which is what
  // &sink_ gives.
  TRNSaddcbmessage(p, [](TRNSprob, void *data, const char *text, int len, int) {
    if (!text || len <= 0 || !*text) return;
    static_cast<MatrixRunSink *>(data)->outputText(std::string(text, (size_t)len), 2);
  }, &sink_, 0);
  std::string text = s.strategies[i].text;
  // A negative result is an error and ends the run; 0 is only reported, and the run goes on with
  // the controls as they are.
  int applied = applyControlSettings(&sink_, text, p, ControlNames::fromOptimizer());
  if (applied == 0) report("-->No control parameters were changed.");
  if (applied < 0) {
    report("Error setting control parameters.");
    sink_.outputText("Error setting control parameters.", 1);
    sink_.runEnded();
    return res;
  }
  tell(p, 1);
  int readRc = TRNSreadprob(p, file.c_str(), opts.c_str());
  tell(p, 2);
  // Tested only after event 2 was sent, so that events 1 and 2 stay paired when the reading fails.
  if (readRc != 0) {
    report(lastError(p));
    sink_.runEnded();
    return res;
  }
  // From here on the problem is offered to keepProblem at every exit, including the error returns
  // below.
  res.loaded = true;
  sink_.addRecentFile(file);
  if (s.kind == 2) {
    res.overallStatus = "Matrix loaded.";
    sink_.runEnded();
    return res;
  }
  if (s.loadDirectives) {
    report("Reading directives file");
    sink_.outputText("Reading directives file", 10);
    if (TRNSreaddirs(p, nullptr) != 0) {
      std::string err = lastError(p);
      report("Error reading directives file");
      sink_.outputText("Error reading directives file", 1);
      report(err);
      sink_.runEnded();
      return res;
    }
  }
  if (s.loadSolution) {
    report("Reading solution file");
    sink_.outputText("Reading solution file", 10);
    if (TRNSreadslxsol(p, nullptr, "") != 0) {
      std::string err = lastError(p);
      report("Error reading solution file");
      sink_.outputText("Error reading solution file", 1);
      report(err);
      sink_.runEnded();
      return res;
    }
  }
  TRNS_msp_setintcontrol(msp, 6203, 3);
  TRNS_msp_probattach(msp, p);
  /* the relaxation first; the global search follows by the outcome */
  std::string flags = algorithmFlags(s.algorithm);
  tell(p, 3);
  int rc = s.sense == 1 ? TRNSmaxim(p, flags.c_str()) : TRNSminim(p, flags.c_str());
  tell(p, 4);
  // An error is reported but does not end the run; the LP status read next decides what follows.
  if (rc) report(lastError(p));
  TRNSgetintattrib(p, TRNS_LPSTATUS, &res.lpStatus);
  store_.captureProblem(p, 0);
  if (res.lpStatus == 2) {
    if (s.analyze) {
      report("Analyzing infeasibilities...");
      sink_.outputText("Analyzing infeasibilities...", 21);
      // The write-out stays off while iis_ is being rebuilt and comes back only after a complete
      // analysis.
      sink_.writeOutEnabled(false);
      std::string t = analyseIis(p, &iis_);
      report(t);
      sink_.writeOutEnabled(!iis_.failed && t == "Infeasibility analysis complete.");
    }
    if (s.repair) {
      char global = s.kind == 0 ? 'l' : 'g';
      report("Repairing infeasibilities...");
      sink_.outputText("Repairing infeasibilities...", 21);
      int status = -1;
      int globals = 0;
      TRNSgetintattrib(p, TRNS_MIPENTS, &globals);
      if (repairIsMip) repairIsMip(globals > 0 && s.kind == 1);
      tell(p, 3);
      /* 'o': the library's 'R' (the least weighted violation alone) gives
         no relaxed solution of a small infeasible LP (the matrix runs'
         test); the relaxation then optimises the objective within it */
      if (TRNSrepairinfeas(p, &status, 'c', 'o', global, 1.0, 1.0, 1.0, 1.0, 0.001) != 0) status = 4;
      tell(p, 4);
      if (repairIsMip) repairIsMip(false);
      std::string t = repairStatusText(status);
      report(t);
      sink_.outputText(t, 21);
      store_.fetchSolution(p, s.kind == 1, nullptr, nullptr);
      sink_.solutionsChanged();
    }
  }
  int ents = 0, sets = 0;
  TRNSgetintattrib(p, TRNS_MIPENTS, &ents);
  TRNSgetintattrib(p, TRNS_SETS, &sets);
  // A problem without global entities or sets has nothing to branch on. It takes the branch below
  // and keeps its relaxed solution, even if the N best were asked for.
  if (res.lpStatus == 1 && s.kind == 1 && (ents > 0 || sets > 0)) {
    if (!s.findNBest) {
      tell(p, 5);
      if (TRNSglobal(p) != 0) report(lastError(p));
      tell(p, 6);
      store_.fetchSolution(p, true, nullptr, nullptr);
    } else {
      // Puts the relaxed solution into the store first, so that it remains there if the N-best
      // search fails.
      store_.fetchSolution(p, false, nullptr, nullptr);
      tell(p, 5);
      nBest(s, p, mse, msp);
      tell(p, 6);
    }
    sink_.solutionsChanged();
  } else if (res.lpStatus == 1) {
    store_.fetchSolution(p, false, nullptr, nullptr);
    sink_.solutionsChanged();
  }
  if (s.writeSolutionFile) {
    sink_.showWait("Writing solution to file...");
    /* the name at its full length: asked for its size first */
    int len = 0;
    std::string name;
    if (TRNSgetprobname(p, nullptr, 0, &len) == 0 && len > 0) {
      // One character more than the reported length, for the terminating zero; the resize below
      // cuts the string at that zero again.
      name.assign((size_t)len + 1, '\0');
      if (TRNSgetprobname(p, &name[0], len + 1, &len) != 0) name.clear();
      name.resize(std::char_traits<char>::length(name.c_str()));
    }
    if (!name.empty()) {
      res.solutionFile = name + ".prt";
      if (TRNSwriteprtsol(p, "", "") != 0) {
        report("Could not write to " + res.solutionFile);
        sink_.errorBox("Could not write to " + res.solutionFile);
        // Cleared so that a name in the result means the solution was written.
        res.solutionFile.clear();
      }
    } else {
      report("Error determining matrix file name");
      sink_.errorBox("Error determining matrix file name");
    }
    sink_.closeWait();
  }
  if (s.writeSummary) {
    sink_.showWait("Writing solution summary to screen...");
    summary(p);
    sink_.closeWait();
  }
  sink_.runEnded();
  return res;
}

} // namespace qen
