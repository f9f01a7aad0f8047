/* ms_random.cpp: the multistart random draw. A 32-bit integer hash step
 * on a state; the problem's TSLP_MULTISTART_SEED is the state of the
 * presets' draws, so repeated calls continue one sequence. The grid
 * heuristics run the same steps on a state of their own. */
#include "multistart.h"

double slp_ms_draw(uint32_t *state) {
  uint32_t a = *state ? *state : 666u;
  a += a << 12;
  a ^= a >> 22;
  a += a << 4;
  a ^= a >> 9;
  a += a << 10;
  a ^= a >> 2;
  a += a << 7;
  a ^= a >> 12;
  *state = a;
  return a / 4294967295.0;
}

double slp_ms_random(TSLPprob p) {
  uint32_t a = (uint32_t)slp_ic(p, MS_MULTISTART_SEED);
  double r = slp_ms_draw(&a);
  slp_ic(p, MS_MULTISTART_SEED) = (int32_t)a;
  return r;
}
