/*
 * Pseudo-random numbers: the minimal-standard multiplicative generator
 * (multiplier 16807, modulus 2^31-1, Schrage's method against overflow)
 * behind a shuffle table of 32 values. Each model has its own state, made
 * at its first use in a run in the model's memory (the reset at the start
 * of every run drops it); the process has one more, seeded once from the
 * clock, which serves draws without a run context and seeds the models
 * that draw without seeding. Built-in 3 (scsetrandseed) seeds the model's
 * generator.
 *
 * A seed is taken modulo 2^31-1 (0 counts as 1): a multiple of the modulus
 * would otherwise stick the generator at 0. The process state is shared by
 * the runs of all threads, so it is used under the runtime's global lock.
 */
#include <stdlib.h>

#include "trnm_rt.h"
#include "vlbiserv.h"
#include "vlopcodes.h"
#include "vlstate.h"

#define RAND_IA 16807
#define RAND_IM 2147483647
#define RAND_IQ 127773
#define RAND_IR 2836
#define RAND_NDIV (1 + (RAND_IM - 1) / VLRAND_NTAB)

int32_t vlrandstep(int32_t idum)
{
    int32_t k = idum / RAND_IQ;
    idum = RAND_IA * (idum - k * RAND_IQ) - RAND_IR * k;
    if (idum < 0)
        idum += RAND_IM;
    return idum;
}

void vlrandseed(vlrandstate *st, int32_t seed)
{
    int64_t s = seed < 0 ? -(int64_t)seed : seed;
    s %= RAND_IM;
    st->idum = s ? (int32_t)s : 1;
    for (int j = VLRAND_NTAB + 7; j >= 0; j--) {
        st->idum = vlrandstep(st->idum);
        if (j < VLRAND_NTAB)
            st->table[j] = st->idum;
    }
    st->iy = st->table[0];
}

double vlranddraw(vlrandstate *st)
{
    st->idum = vlrandstep(st->idum);
    int j = st->iy / RAND_NDIV;
    st->iy = st->table[j];
    st->table[j] = st->idum;
    return st->iy * (1.0 / RAND_IM);
}

/* ---- The process generator ------------------------------------------------ */

static vlrandstate g_process;
static int g_process_seeded;

/* A draw of the process generator, seeded from the milliseconds of the
 * current UTC day at its first use. */
static double process_draw(void)
{
    vl_dblock();
    if (!g_process_seeded) {
        int days, millis;
        TRNMtime(&days, &millis, 0);
        vlrandseed(&g_process, millis ? millis : 1);
        g_process_seeded = 1;
    }
    double r = vlranddraw(&g_process);
    vl_dbunlock();
    return r;
}

/* ---- The model's generator -------------------------------------------------- */

static vlrandstate *new_state(TRNMmodel *m)
{
    vlrandstate *st = (vlrandstate *)vlallocmem(&m->own, sizeof(vlrandstate), 1);
    m->randstate = st;
    return st;
}

/* The model's state, seeded from the process generator when it is new. */
static vlrandstate *model_state(TRNMmodel *m)
{
    if (m->randstate)
        return (vlrandstate *)m->randstate;
    vlrandstate *st = new_state(m);
    int32_t seed;
    do
        seed = (int32_t)(process_draw() * 2147483647.0);
    while (seed == 0);
    vlrandseed(st, seed);
    return st;
}

double vlrandom(TRNMcontext *ctx)
{
    if (!ctx || !ctx->model)
        return process_draw();
    return vlranddraw(model_state(ctx->model));
}

/* 3: seed (top): seeds the model's generator and throws one draw away. */
int scsetrandseed(TRNMcontext *ctx)
{
    int32_t seed = ctx->top->i;
    ctx->top--;
    TRNMmodel *m = ctx->model;
    if (!m)
        return 0;
    vlrandstate *st = m->randstate ? (vlrandstate *)m->randstate : new_state(m);
    vlrandseed(st, seed);
    vlranddraw(st);
    return 0;
}
