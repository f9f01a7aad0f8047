/*
 * Claims of runs: a model runs on one thread at a time. TRNMrunmod claims
 * the model before it touches it and gives the claim back when the run is
 * over, so that two threads starting the same model at once cannot both
 * get through the test for a running model (the second is refused), and
 * an unload from another thread waits for no half-started run. Different
 * models run at the same time, one per thread. The claims have a lock of
 * their own, independent of dblock, held only for the test and the mark.
 */
#ifndef VORLA_VLRUNCLAIM_H
#define VORLA_VLRUNCLAIM_H

typedef struct TRNMmodel TRNMmodel;

/* 1 when the model was free and is now claimed by the calling thread, 0
 * when a run of it is claimed already. */
int vlclaimrun(TRNMmodel *model);
/* Gives the claim back. */
void vlreleaserun(TRNMmodel *model);
/* 1 while a run of the model is claimed. */
int vlisclaimed(TRNMmodel *model);

#endif
