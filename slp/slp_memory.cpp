/* slp_memory.cpp: managed arrays. Every variable-length table of a
 * problem is a heap block reached through a data pointer in the problem,
 * described by a dimension record shared by all arrays indexed alike, and
 * entered in the problem's memory list, so that growing a dimension grows
 * all of its arrays to one capacity, and the problem can clear, free, copy
 * and report its arrays in one walk. */
#include "slp_internal.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Allocates, grows, clears and frees the problem's arrays through one memory list.
// slp_init_memory_list must run first, since it creates the list with an entry describing the list
// itself; slp_strtable then registers each row of this table. Growth goes through slp_grow_with,
// which has slp_resize reallocate the arrays of a dimension and store each new address through the
// registered data pointer, so a pointer into an array must be fetched again after a growth. Failed
// allocations are counted in slp_pending_errors until slp_fold_errors adds them to a problem.
const slp_array_def slp_array_defs[A_COUNT] = {
    {"String", 1, 1, 12801}, {"Cvar", 2, 12, 12802}, {"Xv", 3, 20, 12803},
    {"Xvitem", 8, 48, 12804}, {"UserFunc", 4, 104, 12805}, {"IntlFunc", 5, 104, 0},
    {"Vars", 6, 152, 12806}, {"Coef", 7, 40, 12807}, {"Formula", 10, 64, 12808},
    {"ToknStak", 9, 16, 12809}, {"Cols", 11, 48, 12810}, {"cSol", 11, 8, 12810},
    {"cDJ", 11, 8, 12810}, {"cSol_merit", 11, 8, 12810}, {"cDJ_merit", 11, 8, 12810},
    {"dtempvec", 11, 8, 12810}, {"ftempvec", 11, 8, 12810}, {"gtempvec", 11, 8, 12810},
    {"mtempvec", 11, 4, 12810}, {"itempvec", 11, 4, 12810}, {"jtempvec", 11, 4, 12810},
    {"ktempvec", 11, 4, 12810}, {"atempvec", 11, 4, 12810}, {"btempvec", 11, 4, 12810},
    {"ls_base", 11, 8, 12810}, {"Rows", 12, 40, 12811}, {"rSol", 12, 8, 12811},
    {"rMV", 12, 8, 12811}, {"rSol_merit", 12, 8, 12811}, {"rMV_merit", 12, 8, 12811},
    {"rtempvec", 12, 4, 12811}, {"RowQualify", 12, 4, 12811}, {"Xrows", 13, 72, 12812},
    {"Tols", 14, 80, 12813}, {"FormValue", 15, 16, 12814}, {"placeholderRow", 16, 4, 0},
    {"placeholderCol", 16, 4, 0}, {"placeholderValue", 16, 8, 0},
    {"placeholderCache", 17, 4, 0}, {"TRNSetyp", 36, 1, 0}, {"CalcStak", 18, 24, 12815},
    {"TRNSrhrw", 19, 4, 0}, {"TRNSrhel", 19, 8, 0}, {"TRNSbdcl", 20, 4, 0},
    {"TRNSlbnd", 20, 8, 0}, {"TRNSubnd", 20, 8, 0}, {"IterLog", 21, 136, 12816},
    {"XFArray", 23, 80, 12817}, {"XFValue", 24, 8, 12818}, {"XFNames", 25, 1, 12819},
    {"XLDef", 26, 1, 0}, {"XLdouble", 27, 8, 12820}, {"rootbnds", 29, 24, 0},
    {"TSLPrtar", 30, 8, 12821}, {"qdqe", 39, 8, 0}, {"qcol1", 39, 4, 0}, {"qcol2", 39, 4, 0},
    {"SOSstart", 32, 4, 0}, {"SOStype", 32, 1, 0}, {"SOSmemb", 33, 4, 0},
    {"GEindex", 31, 4, 0}, {"GEtype", 31, 1, 0}, {"GEvalue", 31, 8, 0},
    {"FormHash", 34, 4, 12823}, {"LU", 35, 16, 12825}, {"CD", 37, 4, 0},
    {"RootSol", 28, 8, 0}, {"BestMIPSol", 28, 8, 0}, {"HessianStack1", 40, 16, 0},
    {"HessianStack2", 40, 16, 0}, {"SymbUFDiff", 41, 24, 0}, {"CmplVars", 42, 12, 0},
    {"EmbedForm", 43, 8, 0}, {"CalcCache", 44, 24, 0}, {"RecourseStck", 45, 4, 0},
    {"MSstack", 46, 16, 0}, {"KKTrepRow", 47, 4, 0}, {"KKTrepCol", 48, 4, 0},
};

void *slp_malloc(size_t n) {
  // malloc(0) may return null, so at least one byte is requested; a null result then means that
  // memory ran out.
  void *b = malloc(n ? n : 1);
  if (!b) slp_pending_errors++;
  return b;
}
void *slp_calloc(size_t n, size_t size) {
  void *b = calloc(n ? n : 1, size ? size : 1);
  if (!b) slp_pending_errors++;
  return b;
}
// The balance counts live blocks: it goes up when a block is first created and down when it is
// freed, and a resize leaves it unchanged.
void slp_count_alloc(TSLPprob p) { if (p) p->ia[TSLP_MEMORY_BALANCE - SLP_IA0]++; }
void slp_count_free(TSLPprob p) { if (p) p->ia[TSLP_MEMORY_BALANCE - SLP_IA0]--; }

void slp_fold_errors(TSLPprob p) {
  if (!slp_handle_ok(p)) return;
  // exchange reads and zeroes the counter in one step, so an error counted meanwhile on another
  // thread is neither lost nor added twice.
  p->ia[TSLP_ERRORTRAP - SLP_IA0] += (int)slp_pending_errors.exchange(0);
}

// Gives 0 when there is no list, so loops bounded by it don't touch a null memlist.
static unsigned slp_entries(TSLPprob p) { return p->memlist ? p->dims[D_MEMLIST].used : 0; }

static const char *slp_memctl_name(int code);

static void slp_print_memory(TSLPprob p) {
  ts_printf(p, "1Arrays and dimensions:");
  ts_printf(p, "1Array    Item           Used           Max     Allocated   Memory");
  ts_printf(p, "1         Size          Items          Items       Memory   Control");
  for (unsigned i = 0; i < slp_entries(p); ++i) {
    slp_array_entry &e = p->memlist[i];
    if (!e.data || !e.dim || e.dim->used == 0) continue;
    double bytes = (double)e.itemsize * e.dim->capacity;
    char unit = ' ';
    // Sizes above 10000K are shown in M and rounded up: 20,000,000 bytes become 19531.25K, then
    // about 19.07M, printed as 20M.
    if (bytes >= 1024) {
      bytes /= 1024;
      unit = 'K';
      if (bytes > 10000) {
        bytes /= 1024;
        unit = 'M';
      }
    }
    const char *ctl = e.working || !e.dim->memcontrol ? "" : slp_memctl_name(e.dim->memcontrol);
    ts_printf(p, "1%-8.8s %4d%15u%15u%12u%c   %s", e.name, (int)e.itemsize, e.dim->used,
              e.dim->capacity, (unsigned)std::ceil(bytes), unit, ctl);
  }
}

extern "C" TSLP_API int TSLPprintmemory(TSLPprob p) { SLP_WRAP((slp_print_memory(p), 0)); }
extern "C" TSLP_API int TSLPuprintmemory(TSLPprob p) { SLP_WRAP((slp_print_memory(p), 0)); }

/* Resizes entry i to the new capacity of its dimension. The entry may
 * live in the block being resized (the list's own entry), so it is read
 * before and written after the reallocation. */
static int slp_resize(TSLPprob p, unsigned i, bool memctl, bool exact) {
  slp_array_entry e = p->memlist[i];
  TSLPdim *d = e.dim;
  unsigned c = d->capacity, s = exact ? 0 : d->step, z = e.itemsize;
  unsigned n = exact ? std::max(d->need, d->used + 1) : d->need;
  if (z == 0) {
    slp_report(p, 12007, e.name);
    return -1;
  }
  slp_profile_start(p, 238, 4);
  // The new capacity is the larger of capacity plus step and the need, added in 64 bits so that it
  // can't wrap. With capacity 100 and step 50, a need of 120 gives 150 and a need of 400 gives
  // 400. In exact mode the step drops out: 100 items used and no need give 101.
  uint64_t N = std::max<uint64_t>((uint64_t)c + s, n);
  if (memctl && d->memcontrol >= 12801 && d->memcontrol <= 12837) {
    // A memory control can raise the size but not lower it; a negative setting counts as 0.
    uint64_t M = (unsigned)std::max(0, p->mc[d->memcontrol - SLP_MC0]);
    if (M > N) N = M;
  }
  uint64_t bytes = N * z;
  void *old = *e.data;
  // Blocks of 2^31 - 1 bytes or more are refused without calling realloc. On either kind of
  // failure the old block remains valid and *e.data still points to it.
  void *b = bytes < 0x7fffffffu ? realloc(old, (size_t)bytes) : nullptr;
  int rc = 0;
  if (!b) {
    slp_pending_errors++;
    slp_report(p, 12005);
    // Keeps the size that was asked for, so that slp_grow_with can name it in its error message.
    p->memlist[i].saved = (unsigned)N;
    rc = -1;
  } else {
    if (!old) slp_count_alloc(p);
    // realloc leaves the added part undefined, so it is zeroed here. The length can't go negative,
    // as N is at least c.
    memset((char *)b + (size_t)c * z, 0, (size_t)(N - c) * z);
    *e.data = b;  /* for the list's own entry this is p->memlist */
    // The new size goes into saved, not into the dimension's capacity: other arrays of the same
    // dimension still have to read the old capacity to know where their new part begins.
    p->memlist[i].saved = (unsigned)N;
  }
  slp_profile_stop(p, 238, 4);
  return rc;
}

int slp_grow(TSLPprob p, TSLPdim *D) { return slp_grow_with(p, D, true); }

/* Grows every array of dimension D. Memory controls (a preset number of
 * items per array) apply only when use_controls is set: a restore sizes
 * arrays by what the file holds. While a restore runs (p->restoring) the
 * arrays grow to the needed count alone (need, and room for one item past
 * those used): the growth steps, memory factor and memory controls a save
 * file gives (millions of items, which a file of a few bytes may ask for)
 * are reserves for the restored problem's later growth, not sizes for what
 * the restore itself adds (the internal functions' list and their names,
 * rebuilt from the library's table, took 1.7 GB by them). */
int slp_grow_with(TSLPprob p, TSLPdim *D, bool use_controls) {
  const bool exact = p->restoring != 0;
  use_controls = use_controls && !exact;
  // The step counts as headroom that must still be free. With capacity 100, used 40 and need 10, a
  // step of 49 passes without growth, but a step of 50 makes the arrays grow.
  if (!exact && (uint64_t)D->used + D->need + D->step < D->capacity) {
    D->need = 0;
    return 0;
  }
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->memlist) return -1;
  slp_profile_start(p, 102, 4);
  unsigned n = slp_entries(p);
  // Notes the present capacity of each array, so that copying saved back at the end changes
  // nothing for dimensions that did not grow.
  for (unsigned i = 0; i < n; ++i)
    if (p->memlist[i].data) p->memlist[i].saved = p->memlist[i].dim->capacity;
  // Memory controls apply if the list has no working arrays at all, or if at least one array of
  // this dimension is not a working one.
  bool memctl = use_controls && !p->memlist[0].working;
  for (unsigned i = 0; i < n && use_controls && !memctl; ++i)
    if (p->memlist[i].dim == D && !p->memlist[i].working) memctl = true;
  int rc = 0;
  bool any = false;
  for (unsigned i = 0; i < slp_entries(p); ++i) {
    // Fetched anew on each pass, because growing the list's own dimension moves the entries.
    slp_array_entry *e = &p->memlist[i];
    if (e->dim != D) continue;
    any = true;
    double v = 0;
    if (!exact) {
      if (D->step == 0) D->step = 1000;
      // Turns the memory factor into a growth share: 1.5 and 0.5 both mean half the capacity, so
      // 10000 items give a step of 5000, while a factor of exactly 1 doubles the array. The step
      // is raised but not lowered here.
      double f = std::max(0.0, p->dc[TSLP_MEMORYFACTOR - SLP_DC0]);
      double g = f > 1 ? f - 1 : f;
      v = std::fabs(D->capacity * g);
      if (v > D->step) D->step = v >= 4294967295.0 ? 0xffffffffu : (unsigned)v;
    }
    uint64_t next = exact ? D->need : (uint64_t)D->capacity + D->step;
    // Keeps item counts below 2^31 - 1, so that they also fit in an int.
    if (v * 1.05 >= 2147483647.0 || next >= 2147483647u) {
      ts_printf(p, "1Number of %s (%lld) exceeds the limit for %s", e->name,
                v * 1.05 < 9.2e18 ? (long long)(v * 1.05) : LLONG_MAX, "TSLP");
      slp_print_memory(p);
      rc = SLP_ERR_CHECK;
      break;
    }
    if (e->data) {
      rc = slp_resize(p, i, memctl, exact);
      if (rc) {
        e = &p->memlist[i];
        ts_printf(p, "1Error allocating %uK memory for %u items in %.8s",
                  (unsigned)((uint64_t)e->saved * e->itemsize / 1000), e->saved, e->name);
        slp_print_memory(p);
        break;
      }
    }
  }
  if (!rc && any) {
    // The capacity changes once all arrays of the dimension have their new size, so it doesn't
    // promise room that one of them lacks.
    D->need = 0;
    for (unsigned i = 0; i < slp_entries(p); ++i)
      if (p->memlist[i].data) p->memlist[i].dim->capacity = p->memlist[i].saved;
  } else if (rc) {
    // After a failure the dimension keeps its old capacity. Arrays already enlarged hold at least
    // that many items, so the figure stays valid for each of them.
    for (unsigned i = 0; i < slp_entries(p); ++i)
      if (p->memlist[i].data && p->memlist[i].dim != D)
        p->memlist[i].dim->capacity = p->memlist[i].saved;
  }
  slp_profile_stop(p, 102, 4);
  return rc;
}

int slp_grow_to(TSLPprob p, int dim, unsigned need) {
  TSLPdim *d = &p->dims[dim];
  if (d->capacity >= need) return 0;
  // need is a total item count, not an increment: with capacity 10 and step 0, a need of 64 asks
  // for room for 64 items in all.
  d->need = need;
  return slp_grow(p, d);
}

extern "C" TSLP_API int TSLPexpandmemory(TSLPprob p, TSLPdim *dim) {
  if (!dim) return slp_wrap_check(p) ? SLP_ERR_CHECK : 0;
  if ((uint64_t)dim->used + dim->need + dim->step < dim->capacity) {
    dim->need = 0;
    return 0;
  }
  SLP_WRAP(slp_grow(p, dim));
}

// Flag 1 keeps the existing data pointer and dimension instead of resetting them. Flag 2 marks a
// regular array that keeps its memory control; without it the array is entered as a working array.
int slp_register_array(TSLPprob p, const char *name, void **data, TSLPdim *dim, int size,
                       int flags) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->memlist || !data || !dim) return -1;
  slp_profile_start(p, 127, 4);
  TSLPdim *L = &p->dims[D_MEMLIST];
  int rc = 0;
  // Makes room before the entry is chosen, because the reference e taken below would be left
  // dangling if the list moved.
  if (L->used + 1 >= L->capacity) {
    L->need = L->used + 1;
    rc = slp_grow(p, L);
  }
  if (!rc) {
    if (!(flags & 1)) {
      *data = nullptr;
      // The memory control is put aside since the whole dimension record is zeroed. That reset
      // also clears the counts of arrays registered earlier on the same dimension, so arrays
      // sharing one must be registered before it is filled.
      unsigned mc = dim->memcontrol;
      memset(dim, 0, sizeof *dim);
      if (!(flags & 2)) dim->memcontrol = 0;
      else dim->memcontrol = mc;
    }
    // Slot 0 is the list itself. Slots emptied by slp_drop_arrays have null data and are used
    // again before the list is extended.
    unsigned k = 1;
    while (k < L->used && p->memlist[k].data) ++k;
    if (k >= L->used) k = L->used++;
    slp_array_entry &e = p->memlist[k];
    memset(&e, 0, sizeof e);
    e.data = data;
    e.dim = dim;
    e.itemsize = (unsigned)size;
    e.saved = dim->capacity;
    // Entry 0 is marked too, as slp_grow_with looks there first to learn whether the list holds
    // working arrays.
    if (!(flags & 2)) e.working = p->memlist[0].working = 1;
    strncpy(e.name, name ? name : "", 8);
  }
  slp_profile_stop(p, 127, 4);
  return rc;
}

extern "C" TSLP_API int TSLPinitmemorylist(TSLPprob p, const char *name, void **data,
                                           TSLPdim *dim, int itemsize, int flags) {
  SLP_WRAP(slp_register_array(p, name, data, dim, itemsize, flags));
}

static void slp_free_entry(TSLPprob p, slp_array_entry &e) {
  TSLPdim *d = e.dim;
  if (d->sharelink) {
    if (d->sharelink->sharecount) d->sharelink->sharecount--;
    *e.data = nullptr;
    d->used = d->capacity = d->step = d->need = 0;
    d->sharelink = nullptr;
    return;
  }
  // An array that has not been grown yet has no block, so nothing is freed or uncounted for it.
  if (*e.data) {
    slp_count_free(p);
    free(*e.data);
    *e.data = nullptr;
  }
  d->used = d->capacity = d->step = d->need = 0;
}

int slp_free_arrays(TSLPprob p, TSLPdim *D) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->memlist) return 0;
  slp_profile_start(p, 107, 4);
  // Starts past entry 0, because the list must outlive this walk; it is released separately below.
  // The other entries stay registered, so their arrays can be grown again, from a step of 0 that
  // slp_grow_with turns into 1000.
  for (unsigned i = 1; i < slp_entries(p); ++i) {
    slp_array_entry &e = p->memlist[i];
    if (!e.data || (D && e.dim != D)) continue;
    slp_free_entry(p, e);
  }
  if (!D || D == &p->dims[D_MEMLIST]) {
    slp_count_free(p);
    free(p->memlist);
    p->memlist = nullptr;
    memset(&p->dims[D_MEMLIST], 0, sizeof(TSLPdim));
  }
  slp_profile_stop(p, 107, 4);
  return 0;
}

extern "C" TSLP_API int TSLPfreememory(TSLPprob p, TSLPdim *dim) {
  SLP_WRAP(slp_free_arrays(p, dim));
}

// Unlike slp_free_arrays, this also gives up the list slots. With a null D the list itself is gone
// after the free, and the function returns before the loop.
int slp_drop_arrays(TSLPprob p, TSLPdim *D) {
  int rc = slp_free_arrays(p, D);
  if (rc || !p->memlist) return rc;
  for (unsigned i = 1; i < slp_entries(p); ++i)
    if (p->memlist[i].dim == D) {
      p->memlist[i].data = nullptr;
      p->memlist[i].dim = nullptr;
    }
  return 0;
}

int slp_clear_arrays(TSLPprob p, TSLPdim *D) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->memlist) return 0;
  slp_profile_start(p, 51, 4);
  for (unsigned i = 1; i < slp_entries(p); ++i) {
    slp_array_entry &e = p->memlist[i];
    if (!e.data || (D && e.dim != D)) continue;
    // Zeroes the full capacity, not just the used part, so items handed out later read as zero, as
    // they do after a growth. The blocks are kept, and refilling up to that capacity needs no
    // allocation.
    if (*e.data) memset(*e.data, 0, (size_t)e.dim->capacity * e.itemsize);
    e.dim->used = e.dim->need = 0;
  }
  slp_profile_stop(p, 51, 4);
  return 0;
}

int slp_init_memory_list(TSLPprob p) {
  slp_array_entry *l = (slp_array_entry *)calloc(10, sizeof(slp_array_entry));
  if (!l) {
    slp_pending_errors++;
    return -1;
  }
  slp_count_alloc(p);
  p->memlist = l;
  TSLPdim &d = p->dims[D_MEMLIST];
  memset(&d, 0, sizeof d);
  d.capacity = 10;
  d.step = 10;
  d.used = 1;
  // Points at the memlist field itself, so that a growth of the list through the ordinary path
  // stores the new address there.
  l[0].data = (void **)&p->memlist;
  l[0].dim = &d;
  l[0].itemsize = sizeof(slp_array_entry);
  l[0].saved = 10;
  strncpy(l[0].name, "MemList", 8);
  return 0;
}

/* Registers the problem's arrays and prepares the empty problem. */
int slp_strtable(TSLPprob p) {
  for (int a = 0; a < A_COUNT; ++a) {
    const slp_array_def &def = slp_array_defs[a];
    // Set before registration, which clears the rest of the dimension but keeps the memory control
    // when flag 2 is given.
    p->dims[def.dim].memcontrol = (unsigned)def.memcontrol;
    if (int rc = slp_register_array(p, def.name, &p->arr[a], &p->dims[def.dim], def.itemsize, 2))
      return rc;
    if (a == A_STRING) {
      // String shares its dimension with no other array, so the registrations that follow don't
      // reset its counts. Byte 0 is zero from the growth and serves as the empty string.
      if (int rc = slp_grow_to(p, D_STRING, 64)) return rc;
      p->dims[D_STRING].used = 1;   /* handle 0: the empty string */
    }
  }
  p->dims[D_TOKEN].used = 1;
  p->dims[D_XVITEM].used = 1;
  p->dims[D_TOLS].used = 1;
  p->dims[D_TOLS].step = 2;
  // These three have item 0 in use already, so they need storage now. Without a larger memory
  // control, the tolerances get room for their step of 2, while the token array's step of 0
  // becomes 1000.
  for (int d : {D_TOKEN, D_XVITEM, D_TOLS})
    if (int rc = slp_grow(p, &p->dims[d])) return rc;
  // The steps come after the registrations, which would have zeroed them. A control of 0 or less
  // leaves a step of 0, for which slp_grow_with later puts in 1000.
  p->dims[D_CVAR].step = (unsigned)std::max(0, slp_ic(p, TSLP_EXTRACVS));
  p->dims[D_XV].step = (unsigned)std::max(0, slp_ic(p, TSLP_EXTRAXVS));
  p->dims[D_XVITEM].step = (unsigned)std::max(0, slp_ic(p, TSLP_EXTRAXVITEMS));
  p->dims[D_UF].step = (unsigned)std::max(0, slp_ic(p, TSLP_EXTRAUFS));
  slp_ia(p, TSLP_ERRORTRAP) = 0;
  slp_ia(p, TSLP_UNCONVERGED) = -1;
  slp_ia(p, TSLP_EQUALSCOLUMN) = 0;
  slp_ia(p, TSLP_VERSION) = 30;
  slp_ia(p, TSLP_MINORVERSION) = 1;
  p->sa[TSLP_VERSIONDATE - SLP_SA0] = slp_intern_string(p, slp_build_date(), -1);
  slp_ia(p, TSLP_STATE) = 0;
  return 0;
}

static const char *slp_memctl_name(int code) {
  static const char *names[] = {
      "TSLP_MEM_STRING", "TSLP_MEM_CVAR", "TSLP_MEM_XV", "TSLP_MEM_XVITEM", "TSLP_MEM_UF",
      "TSLP_MEM_VAR", "TSLP_MEM_COEF", "TSLP_MEM_FORMULA", "TSLP_MEM_STACK", "TSLP_MEM_COL",
      "TSLP_MEM_ROW", "TSLP_MEM_XROW", "TSLP_MEM_TOL", "TSLP_MEM_FORMULAVALUE",
      "TSLP_MEM_CALCSTACK", "TSLP_MEM_ITERLOG", "TSLP_MEM_XF", "TSLP_MEM_XFVALUE",
      "TSLP_MEM_XFNAMES", "TSLP_MEM_EXCELDOUBLE", "TSLP_MEM_RETURNARRAY"};
  // The first 21 codes are contiguous and index the table directly: 12810 gives names[9],
  // TSLP_MEM_COL. The two codes beyond the gaps are handled one by one.
  if (code >= 12801 && code <= 12821) return names[code - 12801];
  if (code == 12823) return "TSLP_MEM_FORMULAHASH";
  if (code == 12825) return "TSLP_MEM_LU";
  return "";
}
