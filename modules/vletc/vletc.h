/*
 * vletc: the diskdata module. Models read and write arrays, sets of
 * strings and scalars in the diskdata text format (comma-separated
 * values, one table row per line, dense or sparse) through the procedure
 * `diskdata` and the I/O driver "diskdata" of initialisations blocks; the
 * module also gives `project` (the index tuples of an array's entries)
 * and `disc` (a discount factor). This header holds the option bits, the
 * engine's request and what the module's files share.
 */
#ifndef VORLA_VLETC_H
#define VORLA_VLETC_H

#include <stdint.h>

#include "trnm_ni.h"
#include "vletc_msgs.h"

#define VLETC_NIVERSION 5005
#define VLETC_VERSION 1008005 /* 1.8.5 */

#define ETC_IN 0
#define ETC_DENSE 0x20000
#define ETC_SPARSE 0x40000
#define ETC_SGLQ 0x80000
#define ETC_TRANS 0x100000
#define ETC_NOQ 0x200000
#define ETC_OUT 0x400000
#define ETC_APPEND 0x800000
#define ETC_NOZEROS 0x1000000
#define ETC_INTS 0x2000000
#define ETC_ARRAYFORM 0x4000000 /* the tables are a list of arrays */
#define ETC_TYPEMASK 0x1FFFF    /* the object's type word */

#define ETC_KIND(t) ((t) & 0x1F000)
#define ETC_KARRAY 0x2000
#define ETC_KSET 0x3000
#define ETC_KLIST 0x4000

struct etc_request {
    int32_t flags;
    const char *fname; /* null or empty: the current stream */
    int ntab;
    int nread;
    void **tabs;       /* arrays, the set, or the address of the scalar */
    int dim;
};

extern const TRNMnitable *vletc_ni;

/* Messages: translated through the "vletc" domain, on the error stream. */
void vletc_msg(TRNMcontext *ctx, const char *fmt, ...);

/* 0, 11 (reported) or 13 (format or I/O error). */
int vletc_engine(TRNMcontext *ctx, etc_request *req);

#endif
