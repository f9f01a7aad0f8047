/* tslp_chost.c: a C host of the SLP library, through tslp.h and trns.h
 * only: SLP problems created on real optimizer problems, controls and
 * attributes set and read, a copy, a reset, a destroy. Exit 0 on success;
 * each failed check prints its line. */
#include "tslp.h"
#include "trns.h"

#include <stdio.h>
#include <string.h>

/* Drives the library through one whole life cycle: two small LPs are loaded, an SLP problem is
   created on each, problem a is set up and copied into b, b is reset, and everything is destroyed
   again. The steps build on each other, so the value read back from b after the copy is the one
   set on a before it. A failed check adds to failures and the run goes on, so one run can report
   several. The total decides the exit code. */
static int failures = 0;
#define CHECK(c)                                              \
  do {                                                        \
    if (!(c)) {                                               \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #c); \
      failures++;                                             \
    }                                                         \
  } while (0)

static int messages = 0;
/* Counts calls through data, which is the address of messages handed over at registration; the
   casts to void only silence unused-parameter warnings. */
static void on_message(TSLPprob p, void *data, const char *text, int len, int type) {
  (void)p; (void)text; (void)len; (void)type;
  ++*(int *)data;
}

static TRNSprob small_lp(void) {
  TRNSprob o = NULL;
  /* The matrix is stored by column: start gives 0..1 to the first column and 2..3 to the second,
     so the rows read x1 + x2 <= 4 and x1 + 3 x2 <= 6. */
  int start[3] = {0, 2, 4}, rows[4] = {0, 1, 0, 1};
  double vals[4] = {1, 1, 1, 3}, rhs[2] = {4, 6}, obj[2] = {-1, -2};
  if (TRNScreateprob(&o)) return NULL;
  if (TRNSloadlp(o, "small", 2, 2, "LL", rhs, NULL, obj, start, NULL, rows, vals, NULL, NULL))
    return NULL;
  return o;
}

int main(void) {
  CHECK(TRNSinit(NULL) == 0);
  CHECK(TSLPinit() == 0);
  TRNSprob o1 = small_lp(), o2 = small_lp();
  CHECK(o1 && o2);
  TSLPprob a = NULL, b = NULL;
  CHECK(TSLPcreateprob(&a, &o1) == 0);
  CHECK(TSLPcreateprob(&b, &o2) == 0);
  CHECK(a && b);

  int v = 0;
  CHECK(TSLPgetintattrib(a, TSLP_MODELCOLS, &v) == 0 && v == 2);
  CHECK(TSLPgetintattrib(a, TSLP_MODELROWS, &v) == 0 && v == 2);
  CHECK(TSLPsetintcontrol(a, TSLP_LOG, 3) == 0);
  /* Reads with the code raised by 10000 and expects the value set under the plain code. */
  CHECK(TSLPgetintcontrol(a, TSLP_LOG + 10000, &v) == 0 && v == 3);
  double d = 0;
  CHECK(TSLPsetdblcontrol(a, TSLP_ATOL_A, 0.25) == 0);
  CHECK(TSLPgetdblcontrol(a, TSLP_ATOL_A, &d) == 0 && d == 0.25);
  CHECK(TSLPsetstrcontrol(a, 12451, "cv_") == 0);
  char buf[256];
  CHECK(TSLPgetstrcontrol(a, 12451, buf) == 0 && strcmp(buf, "cv_") == 0);
  CHECK(TSLPsetcbmessage(a, on_message, &messages) == 0);
  CHECK(TSLPsetintcontrol(a, 99999, 1) == 32);  /* invalid code: reported */
  CHECK(messages == 1);

  int cols[1] = {1};
  double iv[1] = {2.5};
  int flags[1] = {4};
  CHECK(TSLPaddvars(a, 1, cols, flags, NULL, NULL, NULL, iv, NULL) == 0);
  CHECK(TSLPcopyprob(b, a, "copy") == 0);
  CHECK(TSLPgetintattrib(b, TSLP_VARIABLES, &v) == 0 && v == 1);
  double got = 0;
  /* Asks for the initial value alone; the other outputs are passed as NULL. */
  CHECK(TSLPgetvar(b, 1, NULL, NULL, NULL, NULL, NULL, &got, NULL, NULL, NULL, NULL, NULL, NULL,
                   NULL, NULL, NULL) == 0 && got == 2.5);
  CHECK(TSLPgetintcontrol(b, TSLP_LOG, &v) == 0 && v == 3);
  CHECK(TSLPcopyprob(a, a, "self") == 32);

  CHECK(TSLPresetprob(b, NULL) == 0);
  CHECK(TSLPgetintattrib(b, TSLP_VARIABLES, &v) == 0 && v == 0);
  CHECK(TSLPgetintattrib(b, TSLP_VERSION, &v) == 0 && v == 30);
  CHECK(TSLPgetintattrib(b, TSLP_ERRORTRAP, &v) == 0 && v == 0);
  CHECK(TSLPgetintcontrol(b, TSLP_LOG, &v) == 0 && v == 3);  /* controls survive */

  CHECK(TSLPdestroyprob(a) == 0);
  CHECK(TSLPdestroyprob(b) == 0);
  CHECK(TSLPdestroyprob(NULL) == 32);
  CHECK(TRNSdestroyprob(o1) == 0);  /* the host's problems stay the host's */
  CHECK(TRNSdestroyprob(o2) == 0);
  CHECK(TSLPfree() == 0);
  CHECK(TSLPfree() == 1);
  TRNSfree();
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  else printf("C host: all checks passed\n");
  /* Folds the count to 1, since a raw count of 256 would reach a POSIX parent as 0. */
  return failures ? 1 : 0;
}
