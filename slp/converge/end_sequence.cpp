/* end_sequence.cpp: the ending of the main loop's iterations, in its
 * fixed order: summary, times, the stop message and the final report,
 * the slpend callback, the optimizer controls set back, the interrupt and
 * the status word, the matrix checksum, then the NLP status and the
 * postsolve. */
#include "converge.h"

#define CV_SLPEND_SLOT 8

/* the mixed-integer return's fixed copy (finish folder) */
int slp_mip_return_ending(TSLPprob p, uint32_t *word);

static bool end_node(TSLPprob p) { return (slp_ia(p, CV_STATE) & 0x100) != 0; }

static void end_summary(TSLPprob p, slp_end_state &e) {
  int &log = slp_ic(p, CV_LOG);
  bool print = e.from_preparation || (e.print >= 1 && log != 0 && !end_node(p));
  if (!print) return;
  int kept = log;
  if (e.from_preparation && log == 0) log = 1;
  end_route.print_header(p);
  for (int j = 1; j <= e.k; ++j) end_route.print_line(p, j);
  log = kept;
}

/* The slpend callback: a nonzero answer is reported and makes the
 * solve's code 32. */
static int end_slpend(TSLPprob p) {
  slp_callback &c = p->cb[CV_SLPEND_SLOT];
  if (!c.fn) return 0;
  int a = ((TSLPcbvoid)c.fn)(p, c.data);
  if (a == 0) return 0;
  slp_report(p, 12034, a);
  return SLP_ERR_CHECK;
}

int slp_end_iterations(TSLPprob p, slp_end_state &e) {
  TRNSprob o = (TRNSprob)p->trns;
  end_summary(p, e);
  double now = slp_now();
  if (e.k != 0) {
    /* the solve's start is kept as seconds since the problem's clock start */
    double t = now - p->da[TSLP_CLOCKSTART - SLP_DA0] - p->da[CV_XTIME - SLP_DA0];
    slp_dc(p, CV_OPTTIME) = t;
    end_route.record_time(p, e.k, t);
    if (!e.from_preparation && slp_ic(p, CV_LOG) == 0 && !end_node(p)) end_route.print_line(p, e.k);
  }
  p->da[CV_ITERTIME - SLP_DA0] += now - e.iterstart;
  if (e.print >= 0 && (slp_ic(p, CV_LOG) >= 1 || !end_node(p))) {
    ts_printf(p, "1");
    slp_report_info(p, 12070, slp_ia(p, CV_ITER), slp_ia(p, CV_UNCONVERGED));
    slp_final_report(p, e.word);
  }
  int rc = end_slpend(p);
  /* the common ending */
  if (o && e.timelimit) slp_restore_optintcontrol(p, o, e.timelimit);
  if (e.limit != 0 && e.iteration_total) *e.iteration_total += e.k;
  if (int c = slp_mip_return_ending(p, &e.word)) return c;
  if (o && e.algorithm) slp_restore_optintcontrol(p, o, e.algorithm);
  if (slp_debug(p))
    for (int v = 1; v <= cv_nvars(p); ++v) {
      const slp_var &r = cv_vars(p)[v];
      slp_ts_dprintf(p, "\n%s %x %lf", slp_colname(p, r.col), (unsigned)r.flags, r.csb);
    }
  {
    std::lock_guard<std::recursive_mutex> hold(*p->problock);
    if (slp_ia(p, CV_INTERRUPT) != 0) {
      e.word |= CV_W_USER;
      slp_ia(p, CV_STOPSTATUS) = 9;
    }
    slp_ia(p, CV_STATUS) = (int)e.word;
  }
  if (int c = end_route.checksum(p)) return c;
  slp_set_nlp_status(p);
  /* a transfer row the presolve moved into the objective gives its
   * column the value at the solution */
  if (int c = slp_presolve_transfer_value(p)) return c;
  if (slp_ic(p, CV_POSTSOLVE) != 0 && slp_ia(p, CV_NLPSTATUS) != 6) {
    if (int prc = end_route.postsolve(p)) rc = prc;
  }
  return rc;
}
