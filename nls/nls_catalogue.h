/*
 * The message catalogue reader's inner interface. A catalogue is parsed from
 * a byte source that answers "give me exactly these bytes at this offset", so
 * the same parser serves catalogue files (through a file descriptor) and
 * bytes already in memory (tests and the fuzzer). Every offset and length of
 * the file is checked against the source's size before it is used.
 */
#ifndef VORLA_NLS_CATALOGUE_H
#define VORLA_NLS_CATALOGUE_H

#include <stddef.h>
#include <stdint.h>

#include "nls_internal.h"

#define NLS_CAT_MAXSTRINGS 2048
#define NLS_CAT_MAXTEXT 65535

/* A catalogue: count entries in two blocks, each an array of count text
 * pointers followed by the zero-terminated texts (4-byte aligned). Source
 * texts are in ascending byte order; translations are UTF-8. */
struct nlscat {
    int count;
    char **src;
    char **tr;
    nlscat *older; /* next on a domain's retired chain */
};

/* A byte source: readat gives 0 when exactly count bytes at offset were
 * stored into bytes, -1 otherwise. size is the number of bytes available. */
typedef struct nlsmosrc {
    int (*readat)(void *ctx, uint32_t offset, void *bytes, uint32_t count);
    void *ctx;
    uint64_t size;
} nlsmosrc;

/* Parses a catalogue, brings its translations into UTF-8 and drops those
 * that break their source's printf conversions; null when the catalogue is
 * rejected or memory runs out. The library must be started. */
nlscat *nls_catalogue_parse(const nlsmosrc *src);
/* The same over bytes in memory. */
nlscat *nls_catalogue_frommem(const void *data, size_t size);
/* The translation of msg, or null when the catalogue does not hold it. */
const char *nls_catalogue_find(const nlscat *cat, const char *msg);
/* Frees one catalogue (not its older ones). Null does nothing. */
void nls_catalogue_release(nlscat *cat);
/* The file name of dom's catalogue for the current language (malloc'ed,
 * UTF-8), or null when memory runs out. Lock held. */
char *nls_catalogue_path(const msgdom *dom);

#endif
