/* uf_addresses.cpp: the addresses that user-function, internal-function
 * and function-instance records stand for. The records are 32-bit words
 * (their layout is the save file's), too narrow for an address on
 * x86-64: each address lives in a table of the problem by record number,
 * and the record's word only says whether there is one (1) or not (0).
 * Whatever clears the word (a fresh record, a copy that must not share a
 * library, a restore) therefore clears the address with it, and a table
 * entry whose word is 0 is never read.
 *
 * User functions may be called from several threads at once (with
 * TSLP_THREADSAFEUSERFUNC), and a call may set an address (a library's
 * first registration, an instance's object) while another reads one: the
 * tables never move what they hold. Table k of a kind holds 64 << k
 * entries and is made on first use; entries are atomic. */
#include "userfunc.h"

#include <atomic>
#include <new>

namespace {

constexpr int UF_ADDR_WORDS = 5;  /* handle, argument array, return array, entry, object */
constexpr int UF_BLOCKS = 22;     /* 64 * (2^22 - 1) entries: 5 per record of 2^24 records */

int uf_addr_slot(int word) {
  switch (word) {
    case UF_HANDLE: return 0;
    case UF_ARGARRAY: return 1;
    case UF_RETARRAY: return 2;
    case UF_ENTRY: return 3;
    case UF_OBJECT: return 4;
  }
  return -1;
}

typedef std::atomic<void *> uf_cell;

struct uf_table {
  std::atomic<uf_cell *> block[UF_BLOCKS] = {};

  static size_t capacity(int k) { return (size_t)64 << k; }
  /* block and position of entry i */
  static bool locate(size_t i, int *k, size_t *at) {
    size_t j = i / 64 + 1;
    int b = 63 - __builtin_clzll((unsigned long long)j);
    if (b >= UF_BLOCKS) return false;
    *k = b;
    *at = i - 64 * (((size_t)1 << b) - 1);
    return true;
  }
  void *get(size_t i) const {
    int k;
    size_t at;
    if (!locate(i, &k, &at)) return nullptr;
    uf_cell *b = block[k].load(std::memory_order_acquire);
    return b ? b[at].load(std::memory_order_relaxed) : nullptr;
  }
  /* false when the entry's block cannot be made */
  bool set(size_t i, void *v) {
    int k;
    size_t at;
    if (!locate(i, &k, &at)) return false;
    uf_cell *b = block[k].load(std::memory_order_acquire);
    if (!b) {
      if (!v) return true;
      uf_cell *made = new (std::nothrow) uf_cell[capacity(k)]();
      if (!made) return false;
      if (block[k].compare_exchange_strong(b, made, std::memory_order_acq_rel)) b = made;
      else delete[] made;  /* another thread made it first: b is that one */
    }
    b[at].store(v, std::memory_order_relaxed);
    return true;
  }
  void clear() {
    for (auto &b : block) delete[] b.exchange(nullptr);
  }
  bool copy_from(const uf_table &s) {
    clear();
    for (int k = 0; k < UF_BLOCKS; ++k) {
      const uf_cell *from = s.block[k].load(std::memory_order_acquire);
      if (!from) continue;
      uf_cell *b = new (std::nothrow) uf_cell[capacity(k)]();
      if (!b) return false;
      for (size_t i = 0; i < capacity(k); ++i) b[i].store(from[i].load(std::memory_order_relaxed));
      block[k].store(b, std::memory_order_release);
    }
    return true;
  }
  ~uf_table() { clear(); }
};

}  // namespace

struct slp_uf_addresses {
  uf_table uf, intl, xf;
};

static slp_uf_addresses *uf_side(TSLPprob p, bool make) {
  slp_uf_addresses *s = __atomic_load_n(&p->ufaddr, __ATOMIC_ACQUIRE);
  if (s || !make) return s;
  slp_uf_addresses *made = new (std::nothrow) slp_uf_addresses();
  if (!made) return nullptr;
  if (__atomic_compare_exchange_n(&p->ufaddr, &s, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    return made;
  delete made;
  return s;
}

/* The table and record number of a record of UserFunc or IntlFunc. */
static uf_table *uf_table_of(slp_uf_addresses *s, TSLPprob p, const int32_t *r, size_t *n) {
  uintptr_t at = (uintptr_t)r;
  for (int a : {A_UF, A_IF}) {
    uintptr_t base = (uintptr_t)p->arr[a];
    if (!base) continue;
    size_t size = (size_t)p->dims[slp_array_defs[a].dim].capacity * sizeof(slp_namedfunc);
    if (at >= base && at < base + size && (at - base) % sizeof(slp_namedfunc) == 0) {
      *n = (at - base) / sizeof(slp_namedfunc);
      return a == A_UF ? &s->uf : &s->intl;
    }
  }
  return nullptr;
}

void *slp_uf_ptr(TSLPprob p, const int32_t *r, int word) {
  int slot = uf_addr_slot(word);
  slp_uf_addresses *s = uf_side(p, false);
  size_t n = 0;
  uf_table *t = s && slot >= 0 && r[word] ? uf_table_of(s, p, r, &n) : nullptr;
  return t ? t->get(n * UF_ADDR_WORDS + (size_t)slot) : nullptr;
}

int slp_uf_setptr(TSLPprob p, int32_t *r, int word, const void *v) {
  int slot = uf_addr_slot(word);
  if (slot < 0) return SLP_ERR_CHECK;
  slp_uf_addresses *s = uf_side(p, v != nullptr);
  size_t n = 0;
  uf_table *t = s ? uf_table_of(s, p, r, &n) : nullptr;
  if (v && (!t || !t->set(n * UF_ADDR_WORDS + (size_t)slot, const_cast<void *>(v)))) {
    r[word] = 0;
    slp_report(p, 12005);
    return -1;
  }
  if (t && !v) t->set(n * UF_ADDR_WORDS + (size_t)slot, nullptr);
  r[word] = v ? 1 : 0;
  return 0;
}

void *slp_instance_object(TSLPprob p, int n) {
  slp_func_instance *x = slp_instance(p, n);
  slp_uf_addresses *s = x && x->object ? uf_side(p, false) : nullptr;
  return s ? s->xf.get((size_t)n) : nullptr;
}

int slp_set_instance_object(TSLPprob p, int n, void *object) {
  slp_func_instance *x = slp_instance(p, n);
  if (!x) return SLP_ERR_CHECK;
  slp_uf_addresses *s = uf_side(p, object != nullptr);
  if (object && (!s || !s->xf.set((size_t)n, object))) {
    x->object = 0;
    slp_report(p, 12005);
    return -1;
  }
  if (s && !object) s->xf.set((size_t)n, nullptr);
  x->object = object ? 1 : 0;
  return 0;
}

void slp_uf_move_addresses(TSLPprob p, int to, int from) {
  slp_uf_addresses *s = uf_side(p, false);
  if (!s || to == from) return;
  for (int k = 0; k < UF_ADDR_WORDS; ++k)
    s->uf.set((size_t)to * UF_ADDR_WORDS + k, s->uf.get((size_t)from * UF_ADDR_WORDS + k));
}

int slp_uf_copy_addresses(TSLPprob d, TSLPprob s) {
  slp_uf_addresses *from = uf_side(s, false);
  if (!from) {
    slp_uf_clear_addresses(d);
    return 0;
  }
  slp_uf_addresses *to = uf_side(d, true);
  if (!to || !to->uf.copy_from(from->uf) || !to->intl.copy_from(from->intl) ||
      !to->xf.copy_from(from->xf)) {
    slp_report(d, 12005);
    return -1;
  }
  return 0;
}

void slp_uf_clear_addresses(TSLPprob p) {
  if (slp_uf_addresses *s = uf_side(p, false)) {
    s->uf.clear();
    s->intl.clear();
    s->xf.clear();
  }
}

void slp_uf_free_addresses(TSLPprob p) {
  delete __atomic_exchange_n(&p->ufaddr, nullptr, __ATOMIC_ACQ_REL);
}
