/* slp_save.cpp: save files (<name>.svx): the problem's dimension records,
 * every managed array that holds data, and its parameter blocks, each as
 * a block behind a 16-byte header, ended by a zero header; the optimizer
 * saves its own problem beside it. A save file is read as untrusted input:
 * every header, count, size and index is checked before it is used, and a
 * file that fails a check leaves an empty (reset) SLP problem behind, never
 * one with indices pointing outside its arrays. */
#include "slp_internal.h"
#include "slp_revise.h"
#include "plat_safefile.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

struct slp_svx_header {
  uint32_t count, size, section, id;
};
struct slp_svx_version {
  char release[8];
  double version[2];
};
/* A dimension record in the file: the six words of TSLPdim and a word
 * that held the share link and is always written 0 (the in-memory
 * record's link is an address, which no file keeps). */
struct slp_svx_dim {
  uint32_t used, capacity, step, need, memcontrol, sharecount, link;
};
static_assert(sizeof(slp_svx_header) == 16, "save block header");
static_assert(sizeof(slp_svx_dim) == 28, "save dimension record");
static_assert(sizeof(slp_svx_version) == 24, "save version record");

#define SLP_SAVE_VERSION 30.01
#define SLP_MAX_ITEMS (1u << 24)  /* larger capacities are not ours: corrupt */

/* The array of each save slot, or -1 (slots that carry no array). */
static const int slp_slots[80] = {
    A_STRING, A_CVAR, A_XV, A_UF, A_IF, A_VARS, A_COEF, A_XVITEM, A_TOKEN, A_FORMULA,
    A_COLS, A_ROWS, A_XROWS, A_TOLS, A_FORMVALUE, A_PHROW, A_PHCOL, A_PHVALUE, A_PHCACHE,
    A_CALCSTAK, A_RHRW, A_RHEL, A_BDCL, A_LBND, A_UBND, A_ITERLOG, A_XF, A_XFVALUE,
    A_XFNAMES, A_XLDEF, A_XLDOUBLE, -1, A_ROOTBNDS, A_RTAR, A_CSOL, A_RSOL, A_RMV, A_CDJ,
    A_CSOLM, A_RSOLM, A_RMVM, A_CDJM, A_DTEMP, A_GTEMP, A_FTEMP, A_ITEMP, A_JTEMP, A_KTEMP,
    A_MTEMP, A_ATEMP, A_BTEMP, A_RTEMP, A_QDQE, A_QCOL1, A_QCOL2, A_LSBASE, -1, -1,
    A_SOSSTART, A_SOSTYPE, A_SOSMEMB, A_GEINDEX, A_GETYPE, A_GEVALUE, A_FORMHASH, A_ETYP,
    A_LU, A_CD, -1, A_ROWQUAL, A_HESS1, A_HESS2, A_SYMBUF, A_CMPL, A_EMBED, A_CALCCACHE,
    A_RECOURSE, A_MSSTACK, A_KKTROW, A_KKTCOL};

static int slp_write_block(int fd, const void *data, size_t n) {
  const char *s = (const char *)data;
  while (n) {
    size_t k = n < 4096 ? n : 4096;
    ssize_t w = write(fd, s, k);
    if (w != (ssize_t)k) return -1;
    s += k;
    n -= k;
  }
  return 0;
}

static int slp_put(int fd, uint32_t section, uint32_t id, uint32_t count, uint32_t size,
                   const void *data) {
  slp_svx_header h = {count, size, section, id};
  if (slp_write_block(fd, &h, sizeof h)) return -1;
  return count && size ? slp_write_block(fd, data, (size_t)count * size) : 0;
}

static int slp_write_all(TSLPprob p, int fd) {
  slp_svx_version v;
  memcpy(v.release, p->release, 8);
  v.version[0] = p->version[0];
  v.version[1] = p->version[1];
  uint32_t tag = SLP_TAG;
  int32_t state = slp_ia(p, TSLP_STATE);
  char when[26] = "";
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  static const char *wd[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *mo[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  snprintf(when, sizeof when, "%s %s %2d %02d:%02d:%02d %04d\n", wd[t.tm_wday], mo[t.tm_mon],
           t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, (t.tm_year + 1900) % 10000);
  if (slp_put(fd, 1, 0, 1, 24, &v) || slp_put(fd, 1, 1, 1, 4, &tag) ||
      slp_put(fd, 1, 2, 1, 4, &state) || slp_put(fd, 1, 3, 1, 26, when))
    return -1;
  if (slp_formulas_to_image(p)) return -1;
  for (int d = 0; d < 48; ++d) {
    const TSLPdim &dim = p->dims[d + 1];
    slp_svx_dim rec = {dim.used, dim.capacity, dim.step, dim.need, dim.memcontrol, 0, 0};
    if (slp_put(fd, 2, (uint32_t)d, 1, sizeof rec, &rec)) return -1;
  }
  for (int s = 0; s < 80; ++s) {
    int a = slp_slots[s];
    if (a < 0 || !p->arr[a]) continue;
    const TSLPdim &d = p->dims[slp_array_defs[a].dim];
    if (!d.used) continue;
    uint32_t n = d.used + 1 < d.capacity ? d.used + 1 : d.capacity;
    if (slp_put(fd, 3, (uint32_t)s, n, (uint32_t)slp_array_defs[a].itemsize, p->arr[a])) return -1;
  }
  int32_t ic[SLP_NIC];  /* the 115 integer controls, then the 38 memory controls */
  memcpy(ic, p->ic, 115 * 4);
  memcpy(ic + 115, p->mc, SLP_NMC * 4);
  if (slp_put(fd, 4, 0, SLP_NIA, 4, p->ia) || slp_put(fd, 4, 1, SLP_NSA, 4, p->sa) ||
      slp_put(fd, 4, 2, SLP_NDC, 8, p->dc) || slp_put(fd, 4, 3, SLP_NIC, 4, ic) ||
      slp_put(fd, 4, 4, SLP_NSC, 4, p->sc) || slp_put(fd, 4, 5, SLP_NDA, 8, p->da) ||
      slp_put(fd, 4, 6, 1, 192, p->wtol) || slp_put(fd, 5, 1, 1, SLP_SETTINGS, p->settings))
    return -1;
  return slp_put(fd, 0, 0, 0, 0, nullptr);
}

static std::string slp_trns_name(TSLPprob p, int *rc) {
  *rc = 0;
  if (!p->trns) return "";
  char buf[1024] = "";
  int len = 0;
  *rc = slp_trns(p, TRNSgetprobname((TRNSprob)p->trns, nullptr, 0, &len));
  if (!*rc && len < (int)sizeof buf) *rc = slp_trns(p, TRNSgetprobname((TRNSprob)p->trns, buf, sizeof buf, &len));
  return buf;
}

static int slp_saveas(TSLPprob p, const char *name) {
  if (int rc = slp_check_problem(p)) return rc;
  int rc = 0;
  std::string old = slp_trns_name(p, &rc), file;
  if (rc) return rc;
  if (name && *name && p->trns) TRNSsetprobname((TRNSprob)p->trns, name);
  file = (name && *name ? std::string(name) : old) + ".svx";
  /* The file is written beside the old one and put in its place only when
   * all of it was written: a full disk or a kill keeps the old file. */
  plat_replace out;
  if (plat_replace_open(&out, file.c_str(), nullptr, nullptr) != 0) {
    slp_report(p, 12008, file.c_str());
    rc = SLP_ERR_CHECK;
  } else {
    if (slp_write_all(p, out.fd) || plat_replace_commit(&out, nullptr) != 0) {
      if (out.fd >= 0) plat_replace_abort(&out);
      slp_report(p, 12104, file.c_str());
      rc = SLP_ERR_CHECK;
    } else if (!(slp_ic(p, TSLP_CONTROL) & (0x01 | 0x20)) && p->trns) {
      rc = slp_trns(p, TRNSsave((TRNSprob)p->trns));
    }
  }
  if (name && *name && !old.empty() && p->trns) TRNSsetprobname((TRNSprob)p->trns, old.c_str());
  return rc;
}

extern "C" TSLP_API int TSLPsave(TSLPprob p) { SLP_WRAP(slp_saveas(p, nullptr)); }
extern "C" TSLP_API int TSLPsaveas(TSLPprob p, const char *name) { SLP_WRAP(slp_saveas(p, name)); }

static int slp_read_exact(int fd, void *buf, size_t n) {
  char *s = (char *)buf;
  while (n) {
    ssize_t r = read(fd, s, n);
    if (r <= 0) return -1;
    s += r;
    n -= (size_t)r;
  }
  return 0;
}

static int slp_corrupt(TSLPprob p) {
  slp_report(p, 12026);
  return SLP_ERR_CHECK;
}

/* Reads one parameter or settings block into place when its shape is
 * the expected one. */
static int slp_read_into(int fd, const slp_svx_header &h, uint32_t count, uint32_t size, void *to) {
  if (h.count != count || h.size != size) return -1;
  return slp_read_exact(fd, to, (size_t)count * size);
}

/* A dimension's record sizes its arrays. The file holds at most used + 1
 * items of each array of a dimension in use (one byte at least each), so
 * a count the file cannot hold is corrupt, and the arrays are made as
 * large as the items the file can fill: the saved capacity and step (and
 * the memory controls) are reservations for growth, which applies them
 * again when the restored problem grows. */
static int slp_read_dim(TSLPprob p, int fd, const slp_svx_header &h, uint64_t file_size) {
  slp_svx_dim rec;
  if (h.id >= 48 || slp_read_into(fd, h, 1, sizeof rec, &rec)) return slp_corrupt(p);
  if (rec.used > rec.capacity || rec.capacity > SLP_MAX_ITEMS || rec.need > SLP_MAX_ITEMS ||
      (rec.memcontrol && (rec.memcontrol < 12801 || rec.memcontrol > 12837)))
    return slp_corrupt(p);
  bool any = false;
  for (int a = 0; a < A_COUNT; ++a) any |= slp_array_defs[a].dim == (int)h.id + 1;
  if (any && rec.used > file_size) return slp_corrupt(p);
  TSLPdim &d = p->dims[h.id + 1];
  slp_clear_arrays(p, &d);
  d.memcontrol = rec.memcontrol;
  d.sharelink = nullptr;
  d.capacity = 0;
  d.used = 0;
  if (any && rec.capacity) {
    d.step = 1;
    /* items are counted from 1 (0 is no item): used + 1 entries, also
     * when the file's capacity claims no more than used */
    d.need = rec.used + 1;
    if (int rc = slp_grow_with(p, &d, false)) return rc;
  } else {
    d.capacity = rec.capacity;
  }
  d.step = std::min(rec.step, SLP_MAX_ITEMS);
  d.used = rec.used;
  d.need = 0;
  return 0;
}

static int slp_read_slot(TSLPprob p, int fd, const slp_svx_header &h) {
  int a = h.id < 80 ? slp_slots[h.id] : -1;
  if (a < 0 || h.size != (uint32_t)slp_array_defs[a].itemsize) return slp_corrupt(p);
  const TSLPdim &d = p->dims[slp_array_defs[a].dim];
  if (h.count > d.capacity || !p->arr[a]) return h.count ? slp_corrupt(p) : 0;
  if (slp_read_exact(fd, p->arr[a], (size_t)h.count * h.size)) return slp_corrupt(p);
  return 0;
}

static int slp_read_params(TSLPprob p, int fd, const slp_svx_header &h) {
  int r = -1;
  if (h.section == 5) return h.id == 1 ? slp_read_into(fd, h, 1, SLP_SETTINGS, p->settings) : -1;
  switch (h.id) {
    case 0: {
      int balance = slp_ia(p, TSLP_MEMORY_BALANCE);
      int hooked = slp_ia(p, 12071);  /* the solver library binding is this problem's own */
      r = slp_read_into(fd, h, SLP_NIA, 4, p->ia);
      slp_ia(p, TSLP_MEMORY_BALANCE) = balance;
      slp_ia(p, 12071) = hooked;
      break;
    }
    case 1: r = slp_read_into(fd, h, SLP_NSA, 4, p->sa); break;
    case 2: r = slp_read_into(fd, h, SLP_NDC, 8, p->dc); break;
    case 3: {
      int32_t ic[SLP_NIC];
      r = slp_read_into(fd, h, SLP_NIC, 4, ic);
      for (int k = 115; !r && k < SLP_NIC; ++k)
        if (ic[k] > (int32_t)SLP_MAX_ITEMS) r = -1;  /* a memory control no array can meet */
      if (!r) {
        memcpy(p->ic, ic, 115 * 4);
        memcpy(p->mc, ic + 115, SLP_NMC * 4);
      }
      break;
    }
    case 4: r = slp_read_into(fd, h, SLP_NSC, 4, p->sc); break;
    case 5: r = slp_read_into(fd, h, SLP_NDA, 8, p->da); break;
    case 6: r = slp_read_into(fd, h, 1, 192, p->wtol); break;
  }
  return r;
}

static bool slp_in(int v, int lo, int hi) { return v >= lo && v <= hi; }

/* Every index that the library follows, checked against its array. */
static bool slp_restored_consistent(TSLPprob p) {
  unsigned ns = p->dims[D_STRING].used, nt = p->dims[D_TOKEN].used;
  int ncols = slp_ncols(p), nrows = slp_nrows(p);
  int nv = (int)p->dims[D_VARS].used, nx = (int)p->dims[D_XROWS].used;
  int nf = (int)p->dims[D_FORMULA].used, ntol = (int)p->dims[D_TOLS].used;
  const char *str = (const char *)p->arr[A_STRING];
  if (ns == 0 || !str || str[0] || str[ns - 1]) return false;
  auto handle = [&](int h) { return h >= 0 && (unsigned)h < ns; };
  for (int h : p->sa) if (!handle(h)) return false;
  for (int h : p->sc) if (!handle(h)) return false;
  for (int k = 1; k <= (int)p->dims[D_CVAR].used; ++k) {
    slp_cvar &c = slp_items<slp_cvar>(p, A_CVAR)[k];
    if (!handle(c.name) || !handle(c.value)) return false;
  }
  for (int a : {A_UF, A_IF})
    for (int k = 1; k <= (int)p->dims[slp_array_defs[a].dim].used; ++k)
      if (!handle(slp_items<slp_namedfunc>(p, a)[k].name)) return false;
  if (!slp_formulas_from_image(p)) return false;
  for (int k = 1; k <= nv; ++k) {
    slp_var &v = slp_items<slp_var>(p, A_VARS)[k];
    if (!slp_in(v.col, 1, ncols) || !slp_in(v.tolset, 0, ntol) || !slp_in(v.ivf, 0, nf) ||
        !slp_in(v.drow, 0, nrows) || !slp_in(v.deltacol, 0, ncols) ||
        !slp_in(v.pdeltacol, 0, ncols) || !slp_in(v.updaterow, 0, nrows))
      return false;
  }
  for (int j = 1; j <= ncols; ++j)
    if (!slp_in(slp_items<slp_col>(p, A_COLS)[j].var, 0, nv)) return false;
  if (!slp_coef_restored_consistent(p)) return false;
  for (int i = 1; i <= nrows; ++i)
    if (!slp_in(slp_items<slp_row>(p, A_ROWS)[i].xrow, 0, nx)) return false;
  for (int k = 1; k <= nx; ++k) {
    slp_xrow &x = slp_items<slp_xrow>(p, A_XROWS)[k];
    if (!slp_in(x.row, 0, nrows) || !slp_in(x.cond, 0, (int)nt - 1)) return false;
    /* a row with one penalty error column may own the last column (the
     * construction appends them last); one with both owns pencol + 1 too */
    int status = x.row ? slp_items<slp_row>(p, A_ROWS)[x.row].status : 0;
    int both = (status & 0x300) == 0x300 && x.pencol ? 1 : 0;
    if (!slp_in(x.pencol, 0, ncols - both)) return false;
  }
  int nxv = (int)p->dims[D_XV].used, nit = (int)p->dims[D_XVITEM].used;
  for (int k = 1; k <= nxv; ++k) {
    slp_xv &x = slp_items<slp_xv>(p, A_XV)[k];
    if (!handle(x.name) || x.count < 0 || !slp_in(x.first, 0, nit) || !slp_in(x.last, 0, nit))
      return false;
  }
  for (int k = 1; k <= nit; ++k) {
    slp_xvitem &i = slp_items<slp_xvitem>(p, A_XVITEM)[k];
    if (!slp_in(i.next, 0, nit) || !slp_in(i.prev, 0, nit) || !slp_in(i.owner, 0, nxv) ||
        !slp_in(i.formula, 0, (int)nt - 1) || !handle(i.param))
      return false;
  }
  for (unsigned k = 0; k < p->dims[D_CMPL].used; ++k) {
    slp_cmpl &c = slp_items<slp_cmpl>(p, A_CMPL)[k];
    if (!slp_in(c.a, 1, ncols) || !slp_in(c.b, 1, ncols)) return false;
  }
  return true;
}

static int slp_read_all(TSLPprob p, int fd) {
  bool tagged = false;
  struct stat st;
  uint64_t file_size = fstat(fd, &st) == 0 ? (uint64_t)st.st_size : 0;
  for (;;) {
    slp_svx_header h;
    if (slp_read_exact(fd, &h, sizeof h)) return slp_corrupt(p);
    if (h.section == 0 && h.count == 0 && h.size == 0 && h.id == 0) break;
    if (h.size && h.count > 0x7fffffffu / h.size) return slp_corrupt(p);
    switch (h.section) {
      case 1:
        if (h.id == 0) {
          slp_svx_version v;
          if (slp_read_into(fd, h, 1, 24, &v)) return slp_corrupt(p);
          if (SLP_SAVE_VERSION > v.version[1]) {
            slp_report(p, 12027);
            return SLP_ERR_CHECK;
          }
        } else if (h.id == 1) {
          uint32_t tag = 0;
          if (slp_read_into(fd, h, 1, 4, &tag) || tag != SLP_TAG) return slp_corrupt(p);
          tagged = true;
        } else if (h.id == 2) {
          int32_t st;
          if (slp_read_into(fd, h, 1, 4, &st)) return slp_corrupt(p);
          slp_ia(p, TSLP_STATE) = st;
        } else if (h.id == 3) {
          char when[27];
          if (slp_read_into(fd, h, 1, 26, when)) return slp_corrupt(p);
          when[26] = 0;
          if (char *lf = strchr(when, '\n')) *lf = 0;
          slp_report_info(p, 12081, when);
        } else {
          return slp_corrupt(p);
        }
        break;
      case 2:
        if (int rc = slp_read_dim(p, fd, h, file_size)) return rc;
        break;
      case 3:
        if (int rc = slp_read_slot(p, fd, h)) return rc;
        break;
      case 4:
      case 5:
        if (slp_read_params(p, fd, h)) return slp_corrupt(p);
        break;
      default:
        return slp_corrupt(p);
    }
  }
  if (!tagged || !slp_restored_consistent(p)) return slp_corrupt(p);
  return 0;
}

/* The parameter blocks a save file sets: kept aside while a file is read,
 * so that a refused file leaves the problem's own parameters in place. */
struct slp_saved_params {
  double dc[SLP_NDC], da[SLP_NDA], wtol[SLP_NWT];
  int32_t ia[SLP_NIA], ic[SLP_NIC], mc[SLP_NMC], sc[SLP_NSC], sa[SLP_NSA];
  unsigned char settings[SLP_SETTINGS];
};

static void slp_keep_params(TSLPprob p, slp_saved_params &k) {
  memcpy(k.dc, p->dc, sizeof k.dc);
  memcpy(k.da, p->da, sizeof k.da);
  memcpy(k.wtol, p->wtol, sizeof k.wtol);
  memcpy(k.ia, p->ia, sizeof k.ia);
  memcpy(k.ic, p->ic, sizeof k.ic);
  memcpy(k.mc, p->mc, sizeof k.mc);
  memcpy(k.sc, p->sc, sizeof k.sc);
  memcpy(k.sa, p->sa, sizeof k.sa);
  memcpy(k.settings, p->settings, sizeof k.settings);
}

static void slp_put_back_params(TSLPprob p, const slp_saved_params &k) {
  memcpy(p->dc, k.dc, sizeof k.dc);
  memcpy(p->da, k.da, sizeof k.da);
  memcpy(p->wtol, k.wtol, sizeof k.wtol);
  memcpy(p->ia, k.ia, sizeof k.ia);
  memcpy(p->ic, k.ic, sizeof k.ic);
  memcpy(p->mc, k.mc, sizeof k.mc);
  memcpy(p->sc, k.sc, sizeof k.sc);
  memcpy(p->sa, k.sa, sizeof k.sa);
  memcpy(p->settings, k.settings, sizeof k.settings);
}

static int slp_restore(TSLPprob p, const char *name) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!name) return slp_corrupt(p);
  slp_begin_change(p);
  std::string file = std::string(name) + ".svx";
  int rc = 0;
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    slp_report(p, 12008, file.c_str());
    rc = SLP_ERR_CHECK;
  } else {
    slp_userfunc_release(p);
    slp_saved_params *kept = new slp_saved_params;
    slp_keep_params(p, *kept);
    p->restoring = 1;
    rc = slp_read_all(p, fd);
    close(fd);
    if (rc) slp_put_back_params(p, *kept);
    delete kept;
    if (rc) {
      p->restoring = 0;
      /* nothing of a refused file may stay: its indices are unchecked,
       * and its parameters (a memory factor, say) are not this problem's */
      int quiet = p->quiet;
      slp_resetprob_checked(p, nullptr);
      p->quiet = quiet;
    } else {
      if (!(slp_ic(p, TSLP_CONTROL) & (0x01 | 0x40)) && p->trns) {
        int ver = 0;
        TRNSgetintcontrol((TRNSprob)p->trns, TRNS_VERSION, &ver);
        std::string svf = std::string(name) + ".svf";
        TRNSrestore((TRNSprob)p->trns, svf.c_str(), ver < 1900 ? nullptr : "f");
      }
      p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0] = nullptr;
      slp_ia(p, TSLP_STATE) &= ~4;
      slp_userfunc_restored(p);
      p->restoring = 0;
    }
  }
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPrestore(TSLPprob p, const char *name) { SLP_WRAP(slp_restore(p, name)); }
