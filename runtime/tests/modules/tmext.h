/* The records the test module tmext shares with its tests: the counters of
 * its service 5 and the layout of its objects. */
#ifndef TMEXT_H
#define TMEXT_H

typedef struct tmext_stats {
    int live;       /* objects not freed */
    int creates;    /* create calls with a null reference */
    int addrefs;    /* create calls with a reference */
    int deletes;    /* delete calls */
    int tostrs;     /* to-text calls */
    void *lastctx;  /* the per-model context of the last operation */
} tmext_stats;

typedef struct tmobj {
    int refs;
    int value;
} tmobj;

#endif
