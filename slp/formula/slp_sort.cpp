/* slp_sort.cpp: the library's sorts. A shell sort of key pairs with fixed
 * gaps, a sort of one key array that leaves sorted prefixes and suffixes
 * alone, and the ordering of parallel arrays by one or more integer keys,
 * whose tie order (insertion for small counts, a heapsort otherwise) is
 * fixed, since other parts of the library observe it. */
#include "formula.h"
#include "slp_util.h"

#include <cstdlib>
#include <cstring>

namespace slpf {

void slp_shellsort_pairs(int32_t *keys, int32_t *comp, int n) {
  static const int gaps[] = {1391376, 463792, 198768, 86961, 33936, 13776, 4592, 1968,
                             861, 336, 112, 48, 21, 7, 3, 1};
  for (int h : gaps) {
    if (h >= n) continue;
    for (int j = h; j < n; ++j) {
      int32_t k = keys[j], c = comp[j];
      int i = j;
      for (; i >= h && keys[i - h] > k; i -= h) {
        keys[i] = keys[i - h];
        comp[i] = comp[i - h];
      }
      keys[i] = k;
      comp[i] = c;
    }
  }
}

static void insertion(int32_t *a, int lo, int hi) {
  for (int j = lo + 1; j <= hi; ++j) {
    int32_t v = a[j];
    int i = j - 1;
    for (; i >= lo && a[i] > v; --i) a[i + 1] = a[i];
    a[i + 1] = v;
  }
}

static void swap32(int32_t *a, int i, int j) {
  int32_t t = a[i];
  a[i] = a[j];
  a[j] = t;
}

static void quick(int32_t *a, int lo, int hi) {
  while (hi - lo + 1 > 10) {
    int mid = (lo + hi) / 2;
    /* the median of first, middle and last goes to the last place */
    if (a[mid] < a[lo]) swap32(a, mid, lo);
    if (a[hi] < a[lo]) swap32(a, hi, lo);
    if (a[mid] < a[hi]) swap32(a, mid, hi);
    int32_t pivot = a[hi];
    int store = lo;
    for (int i = lo; i < hi; ++i)
      if (a[i] < pivot) swap32(a, i, store++);
    swap32(a, store, hi);
    quick(a, lo, store - 1);
    lo = store + 1;
  }
  insertion(a, lo, hi);
}

void slp_quicksort_pairs(int32_t *keys, const int32_t *count) {
  int n = *count;
  if (n < 2) return;
  int lo = 0, hi = n - 1;
  if (keys[0] < keys[n - 1]) {
    int i = 0;
    while (i < n - 1 && keys[i] <= keys[i + 1]) ++i;
    int j = n - 1;
    while (j > i && keys[j - 1] <= keys[j]) --j;
    if (i >= j) return;
    int32_t mn = keys[i], mx = keys[i];
    for (int k = i; k <= j; ++k) {
      if (keys[k] < mn) mn = keys[k];
      if (keys[k] > mx) mx = keys[k];
    }
    lo = i;
    hi = j;
    while (lo > 0 && keys[lo - 1] > mn) --lo;
    while (hi < n - 1 && keys[hi + 1] < mx) ++hi;
  }
  quick(keys, lo, hi);
}

namespace {
struct keyset {
  const void *const *keys;
  const int32_t *strides;
  int32_t key(int k, int t) const {
    int32_t v;
    memcpy(&v, (const char *)keys[k] + (size_t)strides[k] * (t - 1), 4);
    return v;
  }
  int cmp(int a, int b) const {
    for (int k = 0; keys[k]; ++k) {
      int32_t x = key(k, a), y = key(k, b);
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }
};

void sift(const keyset &ks, int *p, int pos, int size) {
  int v = p[pos];
  for (;;) {
    int c = 2 * pos;
    if (c > size) break;
    if (c + 1 <= size && ks.cmp(p[c + 1], p[c]) > 0) ++c;
    if (!(ks.cmp(p[c], v) > 0)) break;
    p[pos] = p[c];
    pos = c;
  }
  p[pos] = v;
}
}  // namespace

int slp_permute_arrays(int n, const void *const *keys, const int32_t *strides,
                       void *const *arrays, const int32_t *sizes) {
  if (n < 2) return 0;
  int *p = (int *)malloc(sizeof(int) * (n + 1));
  char *seen = (char *)malloc((size_t)n + 1);
  if (!p || !seen) {
    free(p);
    free(seen);
    return 0;
  }
  keyset ks{keys, strides};
  for (int t = 1; t <= n; ++t) p[t] = t;
  if (n <= 10) {
    for (int t = 2; t <= n; ++t) {
      int v = p[t], s = t - 1;
      for (; s >= 1 && ks.cmp(p[s], v) > 0; --s) p[s + 1] = p[s];
      p[s + 1] = v;
    }
  } else {
    for (int pos = n / 2; pos >= 1; --pos) sift(ks, p, pos, n);
    for (int last = n; last >= 2; --last) {
      int t = p[1];
      p[1] = p[last];
      p[last] = t;
      sift(ks, p, 1, last - 1);
    }
  }
  for (int a = 0; arrays && arrays[a]; ++a) {
    size_t sz = (size_t)sizes[a];
    char *base = (char *)arrays[a];
    char *tmp = (char *)malloc(sz ? sz : 1);
    if (!tmp) break;
    memset(seen, 0, (size_t)n + 1);
    for (int s = 1; s <= n; ++s) {
      if (seen[s]) continue;
      memcpy(tmp, base + sz * (s - 1), sz);
      int x = s;
      for (;;) {
        seen[x] = 1;
        int nx = p[x];
        if (nx == s) {
          memcpy(base + sz * (x - 1), tmp, sz);
          break;
        }
        memcpy(base + sz * (x - 1), base + sz * (nx - 1), sz);
        x = nx;
      }
    }
    free(tmp);
  }
  free(p);
  free(seen);
  return 0;
}

}  // namespace slpf
