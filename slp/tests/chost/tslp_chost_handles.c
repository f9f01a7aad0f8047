/* tslp_chost_handles.c: a C host that calls every export taking a problem
 * with a null handle, a destroyed problem and two foreign blocks of
 * memory. Entry routines answer 32 (32.0 for a double result); the other
 * exports refuse with a nonzero code; nothing crashes and the foreign
 * blocks are not written. Exit 0 on success. */
#include "tslp.h"
#include "trns.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0, calls = 0;

static void expect(const char *name, const char *what, int entry, double rc) {
  ++calls;
  if (entry == 1 ? rc == 32 : entry == 0 ? rc != 0 : rc == 0) return;
  fprintf(stderr, "%s with %s handle: %g\n", name, what, rc);
  failures++;
}

static void call_all(TSLPprob h, const char *what) {
#define E(name, args) expect(#name, what, 1, (double)name args);
#define N(name, args) expect(#name, what, 0, (double)name args);
#define ED(name, args) expect(#name, what, 1, name args);
#define ND(name, args) expect(#name, what, 0, name args);
#define Z(name, args) expect(#name, what, 2, (double)name args);
#include "tslp_chost_calls.inc"
#undef E
#undef N
#undef ED
#undef ND
#undef Z
}

int main(void) {
  enum { BLOCK = 1 << 16 };
  TRNSprob o = NULL;
  TSLPprob p = NULL;
  unsigned char *zeros = calloc(1, BLOCK), *pattern = malloc(BLOCK), *copy = malloc(BLOCK);
  if (!zeros || !pattern || !copy) return 2;
  memset(pattern, 0xab, BLOCK);
  if (TRNSinit(NULL) || TSLPinit()) return 2;
  if (TRNScreateprob(&o) || TSLPcreateprob(&p, &o)) return 2;
  if (TSLPdestroyprob(p)) return 2;
  call_all(NULL, "a null");
  call_all(p, "a destroyed");
  call_all((TSLPprob)zeros, "a zeroed");
  call_all((TSLPprob)pattern, "a foreign");
  memset(copy, 0xab, BLOCK);
  if (memcmp(copy, pattern, BLOCK)) {
    fprintf(stderr, "a foreign block was written\n");
    failures++;
  }
  for (int i = 0; i < BLOCK; ++i)
    if (zeros[i]) {
      fprintf(stderr, "the zeroed block was written at %d\n", i);
      failures++;
      break;
    }
  /* answered without a problem */
  int v = 0;
  if (TSLPgetintattrib(NULL, 12083, &v) || v != 43336) {
    fprintf(stderr, "the revision is not answered without a problem\n");
    failures++;
  }
  if (TSLPgetintattrib(NULL, 12001, &v) != 32) failures++;
  TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
  free(zeros);
  free(pattern);
  free(copy);
  printf("%d calls, %d failures\n", calls, failures);
  return failures ? 1 : 0;
}
