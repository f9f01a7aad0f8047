/* uf_driver.cpp: the function-call driver. A call of a user or internal
 * function on the evaluation stack is replaced by its value: the
 * arguments are gathered down to the argument-list marker, a function
 * instance's stored results serve when its arguments have not moved (or
 * moved within tolerance, with a first-order estimate), otherwise the
 * argument groups and the call context are built and the callee is called
 * through the invoker; results and derivatives go into the instance. */
#include "uf_request.h"

#include "trns.h"

#include <cmath>
#include <cstdio>

// Evaluates one call in place on the stack: slp_call_function fills a uf_request, uf_request_run
// carries it through, and the marker entry is overwritten with the value as a constant. The order
// of stages matters. The decision fixes the number of results and may drop the derivative phase,
// the groups depend on both, and the call form follows from the groups. Instances refer to their
// stored data by offsets into arrays shared by the whole problem, so addresses are worked out from
// the current array when needed. Answers are copied into q.res, because the return buffer is
// shared as well.
static unsigned &uf_state(TSLPprob p) { return (unsigned &)slp_ia(p, TSLP_STATE); }

double *uf_rtar(TSLPprob p) { return (double *)p->arr[A_RTAR]; }

// Columns count from 0 here, while stack entries count from 1. Without an underlying problem the
// limits stay at -1e20 and 1e20, so callers can compare against them without a special case.
void uf_lower_upper(TSLPprob p, int col, double *lb, double *ub) {
  *lb = -1e20;
  *ub = 1e20;
  if (!p->trns) return;
  TRNSgetlb((TRNSprob)p->trns, lb, col, col);
  TRNSgetub((TRNSprob)p->trns, ub, col, col);
}

// Offset 0 stands for "no block yet", which is why uf_store_block never starts a block at 0.
// Callers must expect null, both then and for a call without an instance.
double *uf_stored_args(uf_request &q) {
  return q.x && q.x->args ? (double *)q.p->arr[A_XFVALUE] + q.x->args : nullptr;
}
double *uf_stored_results(uf_request &q) {
  return q.x && q.x->args ? (double *)q.p->arr[A_XFVALUE] + q.x->results : nullptr;
}
// The derivative rows follow directly after the nret results, so this address depends on the
// instance's own count.
double *uf_stored_derivs(uf_request &q) {
  double *r = uf_stored_results(q);
  return r ? r + q.x->nret : nullptr;
}

static const char *uf_name(uf_request &q) { return slp_uf_name(q.p, q.rec); }

/* ---- gathering ---- */

static bool uf_not_argument(int type) { return type == 79 || type == 80 || type == 81; }

static int uf_gather(uf_request &q) {
  int m = q.pos - 1;
  while (m >= 0 && q.st[m].type != TK_MARKER) --m;
  if (m < 0) {
    slp_report(q.p, 12038, uf_name(q));
    return SLP_ERR_CHECK;
  }
  q.marker = m;
  // This first count is an upper bound used for sizing; the number of real arguments is set at the
  // end, once the return selector has been left out.
  for (int k = q.pos - 1; k > m; --k)
    if (!uf_not_argument(q.st[k].type)) ++q.nargs;
  if (q.trace) slp_trace(q.p, "1  -Arg count = %d  ", q.nargs);
  // One spare element keeps the vectors non-empty, so a function without arguments still gets
  // usable data pointers.
  size_t n = (size_t)q.nargs + 1;
  try {
    q.args.assign(n, 0);
    q.steps.assign(n, 0);
    q.deltas.assign(n, 0);
    q.vars.assign(n, 0);
    q.ords.assign(n, 0);
    q.cols.assign(n, -1);
  } catch (...) {
    slp_report(q.p, 12005);
    return -1;
  }
  bool specified = false;
  int i = 0;
  // Walking down from the call meets the first argument first: for the stack marker, b, a, call,
  // args[0] is a and args[1] is b.
  for (int k = q.pos - 1; k > m; --k) {
    slp_calc_entry &e = q.st[k];
    if (uf_not_argument(e.type)) continue;
    // After this separator an entry that is not a column or row selects which return value is
    // wanted; it does not become an argument.
    if (e.type == TK_SEPARATOR && e.value == 2) {
      specified = true;
      continue;
    }
    bool data = e.type == TK_COLUMN || e.type == TK_ROW || e.type == TK_COLUMNREF;
    if (specified && !data) {
      q.wanted = e.type == TK_CONST ? (int)e.value : e.aux;
      continue;
    }
    if (e.type == TK_CONST || e.type == TK_COLUMN) {
      q.args[i] = e.value;
    } else if (e.type == TK_COLUMNREF || e.type == TK_ROW) {
      // Rows and column references are passed as their index. An index cannot be perturbed
      // meaningfully, so the entry is barred from getting a step.
      q.args[i] = (double)(unsigned)e.index;
      e.noderiv = 1;
    }
    if (!e.noderiv) uf_prepare_step(q, i, e);
    ++i;
  }
  q.nargs = i;
  return 0;
}

/* ---- the decision ---- */

static uf_decision uf_compare(uf_request &q) {
  // Compares current with stored arguments: identical ones reuse the results, a move beyond
  // tolerance calls again, and a smaller move is settled by the flags below.
  if ((q.type & UFF_ALWAYS) && (q.type & UFF_TOLERANCE)) return UF_CALL;
  const double *s = uf_stored_args(q);
  if (!s || q.x->maxargs < q.nargs) return UF_CALL;
  double atol = q.p->wtol[1], rtol = q.p->wtol[2];
  bool near = false;
  for (int i = 0; i < q.nargs; ++i) {
    if (q.args[i] == s[i]) continue;
    double d = fabs(q.args[i] - s[i]);
    // An argument has to reach both limits to count as moved. With a stored 100, an absolute limit
    // of 0.01 and a relative one of 0.001, a change of 0.05 is still near because it is below 0.1.
    if (d >= atol && d >= rtol * fabs(s[i])) return UF_CALL;
    near = true;
  }
  if (!near) return UF_STORED;
  int fe = slp_ic(q.p, C_FUNCEVAL);
  // Bit 0x20 of C_FUNCEVAL puts the control above the function's flags, and bit 0x10 then chooses
  // between estimate and call. Without 0x20, bit 0x10 counts just for functions that set neither
  // flag.
  if (fe & 0x20) return (fe & 0x10) ? UF_ESTIMATE : UF_CALL;
  if (q.type & UFF_TOLERANCE) return UF_ESTIMATE;
  if (!(q.type & (UFF_ALWAYS | UFF_TOLERANCE)) && (fe & 0x10)) return UF_ESTIMATE;
  return UF_CALL;
}

// Besides choosing, this prepares the instance: it records the derivative count and sets q.nret,
// on which grouping, buffer sizes and storage depend.
static uf_decision uf_decide(uf_request &q) {
  slp_func_instance *x = q.x;
  if (q.phase & ST_DERIVS) {
    int n = 0;
    for (int i = 0; i < q.nargs; ++i) n += q.steps[i] != 0;
    x->nderiv = n;
  }
  if (q.type & UFF_NODERIV) q.phase &= ~ST_DERIVS;
  // The maximum never shrinks, so the stored block is laid out for the widest call met so far.
  x->maxargs = std::max(x->maxargs, q.nargs);
  q.nret = std::max(1, x->nret);
  uf_decision d = UF_CALL;
  if (!(q.type & UFF_NODERIV) && x->state != 0) {
    bool p10 = q.phase & ST_NEWPOINT;
    // State bit 0x20 is set when values were stored in a derivative phase. A new point needs it
    // before reuse is considered, while a plain evaluation accepts any stored state.
    if ((p10 && (x->state & 0x20)) || (!p10 && (q.phase & ST_PLAIN))) d = UF_COMPARE;
    if (uf_state(q.p) & ST_USESTORED) d = UF_STORED;
  }
  if (q.mode == 2) d = UF_CALL;
  if (d == UF_COMPARE) d = uf_compare(q);
  // Reuse needs a stored block; without one the function is called whatever was decided above.
  if (d != UF_CALL && !uf_stored_results(q)) d = UF_CALL;
  return d;
}

/* ---- groups and the call ---- */

static void uf_build_groups(uf_request &q) {
  // Each group takes three bits of the argument type, lowest first: octal 021 gives group 1 kind 1
  // and group 2 kind 2.
  for (int g = 1; g <= 6; ++g) q.kinds[g] = (q.argtype >> (3 * (g - 1))) & 7;
  auto real = [&](int g) { return q.kinds[g] != 0 && q.kinds[g] != 1; };
  q.multi = (q.argtype & UF_MULTI) || real(4) || real(5) || real(6);
  char *names = (char *)q.p->arr[A_XFNAMES];
  unsigned nnames = q.p->dims[D_XFNAMES].used;
  auto name_at = [&](int off) -> void * {
    return q.x && names && off >= 0 && (unsigned)off < nnames ? names + off : nullptr;
  };
  void *slot[7] = {nullptr,
                   q.args.data(),
                   q.ctx,
                   name_at(q.x ? q.x->innames : -1),
                   name_at(q.x ? q.x->retnames : -1),
                   q.deltas.data(),
                   nullptr};
  q.ngroups = 0;
  q.rtslot = -1;
  for (int k = 0; k < 6; ++k) q.groups[k] = nullptr;
  // Groups are packed without gaps: if just groups 1, 2 and 6 are present they take positions 0, 1
  // and 2, and rtslot becomes 2. Position and group number therefore differ, so the return slot
  // has to be remembered.
  for (int g = 1; g <= 6; ++g) {
    if (!q.kinds[g]) continue;
    // The slot holds null for now. The return buffer may still be enlarged, so uf_call puts in its
    // address right before the call.
    if (g == 6 && real(6)) q.rtslot = q.ngroups;
    q.groups[q.ngroups++] = slot[g];
  }
  bool deltas = (q.phase & ST_DERIVS) && real(5) && !(q.type & UFF_NODERIV);
  q.ndelta = 0;
  for (int i = 0; i < q.nargs; ++i) {
    // The group already points at this vector's data, so the deltas may be changed in place but
    // the vector must not be resized.
    q.deltas[i] = deltas ? q.steps[i] : 0;
    if (deltas && q.steps[i] != 0) ++q.ndelta;
  }
}

// Runs before each call rather than once per request, since derivative work changes the delta
// count between calls. A result count of 0 shows the callee that there is no instance.
static void uf_fill_context(uf_request &q) {
  q.ctx[CX_NARGS] = q.nargs;
  q.ctx[CX_NRET] = q.x ? q.nret : 0;
  q.ctx[CX_DELTAS] = q.ndelta;
  q.ctx[CX_NINNAMES] = q.kinds[3] ? q.nargs : 0;
  q.ctx[CX_NRETNAMES] = q.kinds[4] ? q.ctx[CX_NRET] : 0;
  q.ctx[CX_FUNC] = q.fn;
  q.ctx[CX_INSTANCE] = q.inst;
  q.ctx[CX_CALLER] = 0;
  slp_ctx_setptr(q.ctx, CX_PROBLEM, q.p->self);
  slp_ctx_setptr(q.ctx, CX_OBJECT, nullptr);
}

static int uf_rtar_room(uf_request &q) {
  // Room for each result with its derivatives: 3 deltas and 2 results need 4 * 2 cells, plus 2
  // spare. The absolute value is taken because mode 2 uses a negative count.
  unsigned need = (unsigned)((std::abs(q.ndelta) + 1) * std::max(1, q.nret) + 2);
  if (q.mode == 2)
    need = std::max(need, (unsigned)(q.nret + q.nargs + q.nret * q.nargs + 2));
  if (slp_grow_to(q.p, D_RTAR, need)) {
    slp_report(q.p, 12005);
    return SLP_ERR_CHECK;
  }
  return 0;
}

// The low three bits of the type choose the column. A function writing to a return slot takes the
// single-value table, because its own return is just a status number.
static int uf_shim_row(uf_request &q) {
  static const int single[8] = {1, 1, 6, 7, 47, 2, 8, 10};
  static const int multi[8] = {0, 3, 4, 5, 48, 0, 9, 11};
  int link = q.type & 7;
  if (q.form == UF_ARRAY) return multi[link];
  return single[link];
}

/* The values of the last call, nret of them, each followed by ndelta
 * derivatives when the function answered with them. */
static void uf_collect(uf_request &q, const double *a) {
  // A zero or negative delta count means plain values side by side. With two deltas the results
  // sit at a[0], a[3], a[6]. When there is no array, the single value becomes the first result and
  // the others are 0.
  int stride = q.ndelta > 0 ? q.ndelta + 1 : 1;
  q.res.assign((size_t)q.nret, 0);
  for (int r = 0; r < q.nret; ++r) q.res[r] = a ? a[r * stride] : (r ? 0 : q.single);
}

/* A multi-valued call of an instance is timed in the profiler section
 * "FuncInstance_<instance>" (level 2) while it runs. */
struct uf_instance_timer {
  TSLPprob p;
  char name[32] = "";
  explicit uf_instance_timer(const uf_request &q) : p(q.p) {
    if (q.inst <= 0 || q.form == UF_SINGLE) return;
    snprintf(name, sizeof name, "FuncInstance_%i", q.inst);
    slp_profile_in(p, 2, name);
  }
  // A name is set only if timing was started, so the destructor closes exactly what the
  // constructor opened, on every return path of uf_call.
  ~uf_instance_timer() {
    if (name[0]) slp_profile_out(p, 2, name);
  }
};

// Returns 0 with q.res filled, 1 when the function reports that it has no new values, and another
// code on failure. After 1, q.res has not been refreshed, so the caller must turn to stored
// results.
int uf_call(uf_request &q, bool count_calls) {
  TSLPprob p = q.p;
  uf_fill_context(q);
  if (q.rtslot >= 0) q.groups[q.rtslot] = uf_rtar(p);
  else if (q.sixth_rtar) q.groups[5] = uf_rtar(p);
  void *entry = q.internal ? slp_uf_ptr(p, q.rec, UF_ENTRY) : slp_shim_entry(p, uf_shim_row(q));
  if (!entry) {
    slp_report(p, 12038, uf_name(q));
    return SLP_ERR_CHECK;
  }
  int ng = q.internal ? q.ngroups : 7;
  int counter = q.internal ? A_INTERNALFUNCCALLS : A_USERFUNCCALLS;
  /* the call's own failure is what counts, not a flag left from before */
  unsigned flag_before = uf_state(p) & ST_FUNCERROR, serial = slp_funcerror_count();
  int status = 0;
  double code = 0;
  uf_instance_timer timer(q);
  if (q.form == UF_ARRAY) {
    if (q.trace) slp_trace(p, "1  -calling multi-valued function returning an array");
    q.array = (const double *)slp_invoke_userfunc_array(p, ng, q.fn, q.ngroups, entry, q.groups,
                                                        &status, q.ctx);
  } else {
    if (q.trace)
      slp_trace(p, q.form == UF_RETSLOT
                       ? "1  -calling multi-valued function with return array as argument"
                       : "1  -calling single-valued ordinary function... ");
    if (count_calls) ++slp_ia(p, counter);
    code = slp_invoke_userfunc(p, ng, q.fn, q.ngroups, entry, q.groups, &status, q.ctx);
    q.single = code;
    if (q.trace && q.form == UF_SINGLE) slp_trace(p, "1  -returns = %f", code);
  }
  // If the error flag was already set before the call, the flag alone tells nothing new; the
  // counter then shows whether an error was raised during this call.
  bool failed = slp_funcerror_count() != serial || (!flag_before && (uf_state(p) & ST_FUNCERROR));
  if (status) {
    slp_report(p, 12038, uf_name(q));
    return SLP_ERR_CHECK;
  }
  // In this form the number returned is a status: -1 means no new values, 1 means failure, and
  // anything from -0.5 to 0.5 counts as success.
  if (q.form == UF_RETSLOT && !failed) {
    if (q.derivcall) failed = code != 0;  /* a call made for derivatives answers 0 */
    else if (code < -0.5) return 1;       /* no new values */
    else if (code > 0.5) failed = true;
  }
  if (q.form == UF_ARRAY && !q.array && !failed) failed = true;
  if (failed) {
    slp_report(p, 12124, uf_name(q));
    slp_setfunctionerror(p);
    return SLP_ERR_CHECK;
  }
  uf_collect(q, q.form == UF_ARRAY ? q.array : q.form == UF_RETSLOT ? uf_rtar(p) : nullptr);
  if (q.trace && q.form == UF_ARRAY) {
    slp_trace(p, "1  -returned values: (");
    int n = (std::max(0, q.ndelta) + 1) * q.nret;
    for (int i = 0; i < n; ++i) slp_trace(p, i ? "1,%f" : "1%f", q.array[i]);
    slp_trace(p, "1)");
  }
  return 0;
}

/* ---- storing ---- */

static int uf_store_block(uf_request &q) {
  slp_func_instance *x = q.x;
  // A block holds the arguments, then the results, then one row of results per argument: 3
  // arguments and 2 results take 3 + 4 * 2 = 11 cells.
  int room = x->maxargs + (x->maxargs + 1) * q.nret;
  if (x->args && x->room >= room) return 0;
  TSLPdim *d = &q.p->dims[D_XFVALUE];
  unsigned start = std::max(1u, d->used);
  if (int rc = slp_grow_to(q.p, D_XFVALUE, start + (unsigned)room + 2)) return rc;
  TSLPdim *c = &q.p->dims[D_CD];
  unsigned ostart = std::max(2u, c->used);
  // Both arrays are enlarged before the instance is touched, so a failure here leaves its old
  // offsets and data in force.
  if (int rc = slp_grow_to(q.p, D_CD, ostart + (unsigned)x->maxargs + 2)) return rc;
  double *block = (double *)q.p->arr[A_XFVALUE];
  memset(block + start, 0, sizeof(double) * (size_t)room);
  if (x->args) {
    /* a block outgrown by more arguments: what it held moves along */
    int old = x->laidout, nret = x->nret;
    double *from = block + x->args, *to = block + start;
    memcpy(to, from, sizeof(double) * (size_t)old);
    // Results and derivatives move as one stretch, because just the argument part widens. Going
    // from 2 to 3 arguments with one result, old cells 2 to 4 land in 3 to 5, and the new last row
    // stays zero.
    memcpy(to + x->maxargs, from + old, sizeof(double) * (size_t)(nret * (old + 1)));
    memcpy((int *)q.p->arr[A_CD] + ostart, (int *)q.p->arr[A_CD] + x->ordinals,
           sizeof(int) * (size_t)old);
  }
  d->used = start + (unsigned)room;
  c->used = ostart + (unsigned)x->maxargs;
  x->args = (int32_t)start;
  x->results = (int32_t)start + x->maxargs;
  x->ordinals = (int32_t)ostart;
  x->room = room;
  // Keeps the width this block was laid out with. x->maxargs may be raised before the next store,
  // and the move above needs the old width to find the results.
  x->laidout = x->maxargs;
  x->nret = q.nret;
  return 0;
}

static int uf_store(uf_request &q) {
  // A plain evaluation leaves the instance's stored point as it was; just new-point and derivative
  // phases replace it.
  if (!(q.phase & (ST_NEWPOINT | ST_DERIVS))) return 0;
  if (int rc = uf_store_block(q)) return rc;
  double *a = uf_stored_args(q);
  int *o = (int *)q.p->arr[A_CD] + q.x->ordinals;
  for (int i = 0; i < q.nargs; ++i) {
    a[i] = q.args[i];
    o[i] = q.ords[i];
  }
  double *r = uf_stored_results(q);
  for (int k = 0; k < q.nret; ++k) r[k] = q.res[k];
  q.x->state = (q.phase & ST_DERIVS) ? 0x30 : 0x10;
  return 0;
}

/* ---- the request ---- */

static int uf_identify(uf_request &q) {
  TSLPprob p = q.p;
  slp_calc_entry &call = q.st[q.pos];
  q.internal = call.type == TK_INTLFUNC;
  q.fn = call.index;
  int count = q.internal ? (p->arr[A_IF] ? (int)p->dims[D_IF].used : 0) : slp_uf_count(p);
  if (q.fn < 1 || q.fn > count) {
    slp_report(p, 12015, "slp_call_function", q.internal ? "Internal Function" : "User Function",
               q.fn);
    return SLP_ERR_CHECK;
  }
  q.rec = q.internal ? slp_if(p, q.fn) : slp_uf(p, q.fn);
  /* the linkage shims of the table take a user function's groups, not a
   * formula's arguments: a formula cannot call them as functions */
  if (q.internal && (q.fn <= 11 || q.fn >= 47)) {
    slp_report(p, 12038, uf_name(q));
    return SLP_ERR_CHECK;
  }
  q.argtype = q.rec[UF_ARGTYPE];
  q.type = q.rec[UF_TYPE];
  // For a user function the call entry's aux is the instance number, 0 for none. If no such
  // instance is found, the call goes on without one and nothing is stored.
  if (!q.internal && call.aux && slp_instance_count(p) > 0) {
    q.x = slp_instance(p, call.aux);
    q.inst = q.x ? call.aux : 0;
  }
  if (q.trace) {
    if (q.internal) slp_trace(p, "1---Internal function [%d] %s", q.fn, uf_name(q));
    else if (q.inst) slp_trace(p, "1---External function [%d] %s [instance %d]", q.fn, uf_name(q), q.inst);
    else slp_trace(p, "1---External function [%d] %s", q.fn, uf_name(q));
  }
  return 0;
}

static void uf_trace_args(uf_request &q) {
  slp_trace(q.p, "1(");
  for (int i = 0; i < q.nargs; ++i) slp_trace(q.p, i ? "1,%f" : "1%f", q.args[i]);
  slp_trace(q.p, "1)");
  slp_trace(q.p, "1  -Return arguments: %d", q.x ? q.nret : 0);
}

static int uf_mode2_copy(uf_request &q) {
  double *rt = uf_rtar(q.p);
  // The count was set to -(nargs + 1) * nret, so 2 arguments and 3 results give 9 cells. A
  // function with a return slot has already written them into the buffer.
  int n = std::abs(q.ndelta);
  if (q.form == UF_ARRAY) {
    for (int i = 0; i < n; ++i) rt[i] = q.array[i];
  } else if (q.form == UF_SINGLE) {
    /* a function of one value answers with its value alone */
    for (int i = 0; i < n; ++i) rt[i] = i ? 0 : q.single;
  }
  q.p->dims[D_RTAR].used = (unsigned)n;
  return 0;
}

static int uf_request_run(uf_request &q, double *value) {
  TSLPprob p = q.p;
  if (int rc = uf_identify(q)) return rc;
  if (int rc = uf_gather(q)) return rc;
  // Without an instance there is nothing to reuse, so the function is called and one result is
  // assumed.
  uf_decision d = q.x ? uf_decide(q) : UF_CALL;
  if (!q.x) q.nret = 1;
  if (q.trace) uf_trace_args(q);
  uf_choose_sides(q);
  if (q.trace && (q.argtype & UF_MULTI)) slp_trace(p, "1  -Multivalued function");
  uf_build_groups(q);
  q.form = q.rtslot >= 0 ? UF_RETSLOT : q.multi ? UF_ARRAY : UF_SINGLE;
  if (q.form == UF_ARRAY && !q.internal && (q.type & 7) == UFL_VORLA) q.form = UF_SINGLE;
  if (q.trace) {
    slp_trace(p, "1  -Number of nonzero deltas: %i, d = (", q.ndelta);
    for (int i = 0; i < q.nargs; ++i) slp_trace(p, i ? "1,%f" : "1%f", q.deltas[i]);
    slp_trace(p, "1)");
  }
  // A cdstart of 1 is a request for a constant-derivative block. Setting it up replaces the 1 with
  // the real offset, so this happens once per request.
  if (q.x && q.mode != 2 && q.x->cdstart == 1)
    if (int rc = uf_setup_constant_block(q)) return rc;
  if ((q.form == UF_ARRAY && (q.type & 7) == UFL_NET) || q.form == UF_RETSLOT || q.mode == 2) {
    if (int rc = uf_rtar_room(q)) return rc;
    q.sixth_rtar = q.rtslot < 0 && !q.groups[5];
  }
  // A multi-valued function is called afresh if it has no instance to keep its other results, or
  // if C_EVALUATE is set, which overrides reuse and estimates.
  if (q.multi && (!q.x || slp_ic(p, C_EVALUATE))) d = UF_CALL;
  if (q.mode == 2) {
    q.ndelta = -(q.nargs + 1) * q.nret;
    if (int rc = uf_rtar_room(q)) return rc;
  }
  bool called = false;
  if (d == UF_CALL) {
    int rc = uf_call(q, true);
    // "No new values" can be honoured only when earlier results exist. They then serve as the
    // answer, and called stays false so that nothing is stored again.
    if (rc == 1) {
      if (!uf_stored_results(q)) {
        slp_report(p, 12120, q.single, uf_name(q));
        return SLP_ERR_CHECK;
      }
      d = UF_STORED;
    } else if (rc) {
      return rc;
    } else {
      called = true;
    }
  }
  // Mode 2 ends here, before storage: its output is the return buffer, and the instance's stored
  // point, results and derivatives are not replaced.
  if (q.mode == 2) {
    uf_mode2_copy(q);
    *value = q.res.empty() ? 0 : q.res[0];
    return 0;
  }
  if (called && q.x) {
    // Storing comes before the derivatives because uf_derivatives writes its rows into the block
    // that uf_store creates or widens.
    if (int rc = uf_store(q)) return rc;
    if (q.phase & ST_DERIVS)
      if (int rc = uf_derivatives(q, q.form != UF_SINGLE && q.ndelta > 0)) return rc;
  }
  // Return values are selected from 1, and an unspecified 0 means the first. Outside the estimate,
  // a selector beyond nret yields 0; the estimate uses the last result instead.
  int r = std::max(1, q.wanted);
  if (!q.x) {
    *value = q.res.empty() ? 0 : q.res[0];
  } else if (d == UF_ESTIMATE) {
    *value = uf_estimate(q, std::min(r, q.nret) - 1);
  } else {
    const double *s = called ? q.res.data() : uf_stored_results(q);
    *value = r <= q.nret ? s[r - 1] : 0;
  }
  return 0;
}

int slp_call_function(TSLPprob p, int pos, int *respos, int mode, slp_calc_entry *stack) {
  if (int rc = slp_check_problem(p)) return rc;
  double t0 = slp_now();
  uf_request q;
  q.p = p;
  q.st = stack;
  q.pos = pos;
  q.mode = mode;
  q.trace = slp_ic(p, TSLP_LOG) >= 6;
  slp_profile_start(p, 27, 3);
  if (!(uf_state(p) & ST_SYNCED)) slp_sync_dimensions(p);
  // With no phase set the call counts as a plain evaluation, and that choice is written to the
  // problem's state, where it remains after the call.
  if (!(uf_state(p) & (ST_NEWPOINT | ST_DERIVS | ST_PLAIN))) uf_state(p) |= ST_PLAIN;
  q.phase = uf_state(p) & (ST_NEWPOINT | ST_DERIVS | ST_PLAIN);
  if (slp_debug(p)) {
    slp_trace(p, "\nCalculate function at %d type %d ProbStat=0x%x", pos, stack[pos].type,
              uf_state(p));
    slp_trace(p, "\ncstack Type = %d", stack[pos].type);
  }
  double value = 0;
  int rc = uf_request_run(q, &value);
  // The marker entry is replaced only on success, so the value and respos must not be used after a
  // nonzero return.
  if (!rc) {
    slp_calc_entry &m = stack[q.marker];
    m.value = value;
    m.type = TK_CONST;
    m.noderiv = 0;
    if (respos) *respos = q.marker;
  }
  // The record is missing if the function number was out of range. The count rises by one per
  // request, even for a failed one or one answered from stored results, and the time includes
  // extra calls made for derivatives.
  if (q.rec) {
    q.rec[UF_CALLS] += 1;
    slp_uf_settime(q.rec, slp_uf_time(q.rec) + (slp_now() - t0));
  }
  slp_profile_stop(p, 27, 3);
  if (rc && slp_debug(p)) slp_trace(p, "\nCalcFunc returning %d", rc);
  return rc;
}

/* The evaluator's form of a call: a stack of the marker, the arguments in
 * reverse order and the call entry. Columns are not known here, so the
 * arguments count as plain values that take derivatives. */
int slp_call_function_args(void *problem, int type, int n, const double *args, int nargs,
                           double *result) {
  TSLPprob p = (TSLPprob)problem;
  std::vector<slp_calc_entry> st((size_t)nargs + 2);
  st[0] = {0, 0, TK_MARKER, 0, 1};
  // Reverse order matches uf_gather, which reads downwards from the call: for two arguments,
  // args[0] goes to st[2] and args[1] to st[1].
  for (int i = 0; i < nargs; ++i) st[(size_t)(nargs - i)] = {args[i], 0, TK_CONST, 0, 0};
  // The aux of 0 means no instance, so the function is really called each time and no result is
  // kept for reuse.
  st[(size_t)nargs + 1] = {0, n, type, 0, 0};
  int pos = 0;
  int rc = slp_call_function(p, nargs + 1, &pos, 0, st.data());
  if (!rc && result) *result = st[0].value;
  return rc;
}
