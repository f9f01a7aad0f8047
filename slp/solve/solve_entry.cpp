/* solve_entry.cpp: the solve entry points. Minimise, maximise and
 * optimise in the stored sense set the sense and run the dispatcher
 * slp_optimize; the re-solve calls continue from the problem's state and
 * enter the main loop directly. The dispatcher resets the solve's status,
 * refuses what the SLP solve does not support, rewrites the flags for the
 * continuous solve or the mixed-integer search, and closes with the
 * elapsed time, the NLP status and one closing line. */
#include "solve.h"

#include <sys/time.h>

#include <cmath>
#include <cstring>

void slp_gettime(int *seconds, int *milliseconds) {
  timeval tv;
  gettimeofday(&tv, nullptr);
  *seconds = (int)tv.tv_sec;
  *milliseconds = (int)(tv.tv_usec / 1000);
}

static TRNSprob opt_of(TSLPprob p) { return (TRNSprob)p->trns; }

static int set_sense_and_optimize(TSLPprob p, double sense, const char *flags) {
  slp_dc(p, TSLP_OBJSENSE) = sense;
  if (int rc = slp_counted_TRNSchgobjsense(p, opt_of(p), (int)sense)) return rc;
  return slp_optimize(p, flags);
}

int slp_minim(TSLPprob p, const char *flags) {
  if (int rc = slp_check_problem(p)) return rc;
  return set_sense_and_optimize(p, 1.0, flags);
}

int slp_maxim(TSLPprob p, const char *flags) {
  if (int rc = slp_check_problem(p)) return rc;
  return set_sense_and_optimize(p, -1.0, flags);
}

/* A stored 0, or a value that is not a number, maximises. */
int slp_opt(TSLPprob p, const char *flags) {
  if (int rc = slp_check_problem(p)) return rc;
  double s = slp_dc(p, TSLP_OBJSENSE);
  return set_sense_and_optimize(p, s > 0 ? 1.0 : -1.0, flags);
}

static int resolve(TSLPprob p, double sense, const char *flags) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_dc(p, TSLP_OBJSENSE) = sense;
  slp_ic(p, TSLP_IFCONTINUE) = 1;
  int rc = slp_main_loop(p, flags);
  slp_solve_route.set_nlp_status(p);
  return rc;
}

int slp_reminim(TSLPprob p, const char *flags) { return resolve(p, 1.0, flags); }
int slp_remaxim(TSLPprob p, const char *flags) { return resolve(p, -1.0, flags); }

static bool has_nonlinear_items(TSLPprob p) {
  return p->dims[D_COEF].used > 0 || p->dims[D_CMPL].used > 0;
}

static const char *closing_line(int stop) {
  static const char *lines[] = {"*** Search completed ***", "*** Time limit reached ***",
                                "*** Terminated on ctrl-c ***", "*** Node limit reached ***",
                                "*** Iteration limit reached ***",
                                "*** MIP gap is less than MIPABSSTOP/MIPRELSTOP ***",
                                "*** Solution limit reached ***"};
  if (stop >= 0 && stop <= 6) return lines[stop];
  if (stop == 9) return "*** User termination ***";
  return nullptr;
}

/* The working copy of the flags: at most 255 characters. */
static std::string working_flags(const char *flags) {
  std::string w = flags ? std::string(flags) : std::string();
  if (w.size() > 255) w.resize(255);
  return w;
}

/* Refusals of requests the SLP solve does not support: 32, or 0. */
static int refusals(TSLPprob p, TRNSprob o) {
  int v = 0;
  if (slp_ia(p, TSLP_SOLVERSELECTED) == 1 &&
      slp_ia(p, SV_INTEGERDELTAS) + slp_ia(p, SV_SEMICONTDELTAS) > 0) {
    ts_printf(p, "1ERROR: Integer delta and semicontinuous delta variables are not supported through Knitro\n");
    return SLP_ERR_CHECK;
  }
  v = 0;
  slp_counted_TRNSgetintattrib(p, o, SV_A_INDICATORS, &v);
  if (v) {
    ts_printf(p, "1ERROR: Indicators are not supported in SLP in MIP\n");
    return SLP_ERR_CHECK;
  }
  v = 0;
  slp_counted_TRNSgetintattrib(p, o, SV_A_DELAYEDROWS, &v);
  if (v) {
    ts_printf(p, "1ERROR: Delayed rows are not supported in SLP in MIP\n");
    return SLP_ERR_CHECK;
  }
  v = 0;
  slp_counted_TRNSgetintattrib(p, o, SV_A_MODELCUTS, &v);
  if (v) ts_printf(p, "1WARNING: Model cuts are ignored in SLP in MIP\n");
  return 0;
}

/* Linear problems that the optimizer reports convex are solved by the
 * main loop's direct path. Sets *done when the loop ran. */
static int linear_problem(TSLPprob p, TRNSprob o, const std::string &w, bool *done) {
  *done = false;
  if (has_nonlinear_items(p)) return 0;
  int check = 0;
  slp_counted_TRNSgetintcontrol(p, o, SV_O_CHECKCONVEX, &check);
  if (check && slp_ia(p, SV_CONVEX) == 0) {
    int answer = 0;
    if (int rc = slp_trns(p, TRNScheckproblemconvex(o, &answer))) return rc;
    int presolve = 0;
    slp_counted_TRNSgetintcontrol(p, o, SV_O_PRESOLVE, &presolve);
    if ((answer == 2 || answer == 4) && presolve == 0) answer = 0;
    slp_ia(p, SV_CONVEX) = (answer == 0 || answer == -1) ? 2 : 1;
  }
  if (slp_ia(p, SV_CONVEX) != 1) return 0;
  slp_ic(p, TSLP_IFCONTINUE) = 0;
  *done = true;
  return slp_main_loop(p, w.c_str());
}

static bool fresh_structure(TSLPprob p) {
  return !slp_ic(p, TSLP_IFCONTINUE) && !(slp_ia(p, TSLP_STATE) & (0x100 | 0x10000000));
}

/* "g" becomes "l"; without a "g" an "l" is appended. */
static void continuous_flags(std::string &w) {
  bool replaced = false;
  for (char &c : w)
    if (c == 'g') c = 'l', replaced = true;
  if (!replaced) w += 'l';
}

static int dispatch(TSLPprob p, TRNSprob o, std::string &w, bool *refused) {
  bool done = false;
  if (int rc = linear_problem(p, o, w, &done); rc || done) return rc;
  if (fresh_structure(p)) slp_solve_route.mark_quadratic_rows(p);
  if (slp_ia(p, TSLP_SOLVERSELECTED) == -1 && fresh_structure(p)) {
    slp_ia(p, TSLP_SOLVERSELECTED) = slp_ic(p, TSLP_SOLVER);
    slp_solve_route.classify(p);
  }
  if (int rc = refusals(p, o)) {
    *refused = true;
    return rc;
  }
  bool g = w.find('g') != std::string::npos, rootfirst = false;
  if (g) {
    int sets = 0, ents = 0;
    slp_counted_TRNSgetintattrib(p, o, SV_A_SETS, &sets);
    slp_counted_TRNSgetintattrib(p, o, SV_A_MIPENTS, &ents);
    if (sets == 0 && ents == 0) {
      slp_ia(p, TSLP_STATE) &= ~(int)0x80000000u;
      g = false;
    } else {
      slp_ia(p, TSLP_STATE) |= (int)0x80000000u;
      unsigned st = (unsigned)slp_ia(p, SV_STATUS);
      rootfirst = !(slp_ic(p, SV_MIPALGORITHM) & 0x200) && (st == 0 || (st & 0x83));
    }
  } else {
    slp_ia(p, TSLP_STATE) &= ~(int)0x80000000u;
  }
  if (slp_ic(p, TSLP_SOLVER) == 1) {
    slp_ic(p, TSLP_IFCONTINUE) = 0;
    return slp_main_loop(p, w.c_str());
  }
  if (!g || rootfirst) {
    std::string c = w;
    continuous_flags(c);
    slp_ic(p, TSLP_IFCONTINUE) = 0;
    int rc = slp_main_loop(p, c.c_str());
    if (!g || rc) return rc;
    int nlp = slp_ia(p, TSLP_NLPSTATUS);
    if (nlp != 1 && nlp != 2) {
      ts_printf(p, "1\nRoot is unsolved or infeasible, skipping MIP search");
      return 0;
    }
  }
  if (!has_nonlinear_items(p)) return 0;
  for (char &c : w)
    if (c == 'g') c = ' ';
  return slp_solve_route.run_global(p, w.c_str());
}

int slp_optimize(TSLPprob p, const char *flags) {
  if (int rc = slp_check_problem(p)) return rc;
  TRNSprob o = opt_of(p);
  slp_ia(p, TSLP_NLPSTATUS) = 6;
  slp_ia(p, TSLP_STOPSTATUS) = 0;
  slp_ia(p, SV_CONVEX) = 0;
  int s0, ms0;
  slp_gettime(&s0, &ms0);
  std::string w = working_flags(flags);
  bool tuned = false;
  int rc = slp_counted_TRNSchgobjsense(p, o, (int)slp_dc(p, TSLP_OBJSENSE));
  if (!rc) {
    int tuner = 0;
    slp_counted_TRNSgetintcontrol(p, o, SV_O_TUNER, &tuner);
    if (tuner == 1) {
      tuned = true;
      slp_counted_TRNSsetintcontrol(p, o, SV_O_TUNER, -1);
      rc = slp_trns(p, TRNStune(o, flags));
    }
  }
  if (!rc) {
    bool refused = false;
    rc = dispatch(p, o, w, &refused);
    if (refused) return rc;   /* a refusal ends the call at once */
  }
  int s1, ms1;
  slp_gettime(&s1, &ms1);
  slp_dc(p, TSLP_OPTTIME) = (double)(s1 - s0) * 1000.0 + (double)(ms1 - ms0);
  if (tuned) slp_counted_TRNSsetintcontrol(p, o, SV_O_TUNER, 1);
  /* the status word speaks for a solve that ended without an error; a
   * failed one keeps "unfinished" */
  if (rc == 0 && slp_ia(p, TSLP_SOLVERSELECTED) != 1 && slp_ia(p, TSLP_NLPSTATUS) == 6) {
    unsigned st = (unsigned)slp_ia(p, SV_STATUS);
    /* 0x2000000: the point failed its first-order check grossly */
    slp_ia(p, TSLP_NLPSTATUS) = (st & 0x400024) ? 3 : (st & (0x618 | 0x2000000)) ? 6 : 1;
  }
  if (const char *line = closing_line(slp_ia(p, TSLP_STOPSTATUS))) ts_printf(p, "1%s", line);
  return rc;
}

extern "C" TSLP_API int TSLPminim(TSLPprob p, const char *flags) { SLP_WRAP(slp_minim(p, flags)); }
extern "C" TSLP_API int TSLPmaxim(TSLPprob p, const char *flags) { SLP_WRAP(slp_maxim(p, flags)); }
extern "C" TSLP_API int TSLPopt(TSLPprob p, const char *flags) { SLP_WRAP(slp_opt(p, flags)); }
extern "C" TSLP_API int TSLPreminim(TSLPprob p, const char *flags) { SLP_WRAP(slp_reminim(p, flags)); }
extern "C" TSLP_API int TSLPremaxim(TSLPprob p, const char *flags) { SLP_WRAP(slp_remaxim(p, flags)); }
