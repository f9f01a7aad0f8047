/*
 * Internals of the text library shared between its files: the process-wide
 * state, the encoding entries and codecs, the per-thread result buffer and
 * the message domain record. Nothing here is exported.
 */
#ifndef VORLA_NLS_INTERNAL_H
#define VORLA_NLS_INTERNAL_H

#include "trnnls.h"
#include "plat.h"

/* A codec converts from *in to *out, advancing both; see nls_codecs.cpp for
 * the contract. Results are the TNLS_CODEC_* values. */
typedef int (*nlscodec)(void *state, const char **in, const char *inend, char **out,
                        char *outend, int flags);

typedef struct nlsenc {
    const char *name;
    nlscodec decode; /* this encoding into UTF-8 */
    nlscodec encode; /* UTF-8 into this encoding */
    void *state;     /* null for built-ins, the code-page state otherwise */
} nlsenc;

#define NLS_BUILTIN_COUNT 10
#define NLS_LANG_SIZE 4

typedef struct nlsstate {
    int usecount;
    int special[6];  /* special id -k is held at special[k]; [0] unused */
    int enccount;
    int enccap;
    nlsenc **enctab;
    char *localedir; /* default catalogue directory, owned, or null */
    char lang[NLS_LANG_SIZE];
    int langzero;    /* always 0: lang reads as a terminated text */
    msgdom *domains; /* newest first */
} nlsstate;

typedef struct nlsbuf {
    char *data;
    int size;
} nlsbuf;

/* A catalogue read from a file (nls_catalogue.h). */
typedef struct nlscat nlscat;

/* Lookups run without the lock: loadstate and cat are read and written with
 * atomic operations, and a catalogue replaced by a reload is kept on the
 * retired chain until the domain is freed, so no lookup reads freed text. */
struct msgdom {
    msgdom *next, *prev;
    char *dir;        /* owned, or null */
    int refs;
    int loadstate;    /* 0 not read, 1 none usable, 2 read */
    nlscat *cat;      /* the catalogue in use, or null */
    nlscat *retired;  /* catalogues replaced while lookups may run */
    char name[1];     /* inline, terminated */
};

extern nlsstate nls_state;
extern plat_lock nls_lock;
extern plat_tls nls_slot;

/* The ten built-in encodings, ids 0-9 (nls_codecs.cpp). */
extern nlsenc nls_builtin[NLS_BUILTIN_COUNT];

/* The calling thread's result buffer, made on first use; null on failure. */
nlsbuf *nls_getbuf(void);
/* Doubles the buffer keeping its content; 0 on success, -1 on failure
 * (the buffer is then unchanged). */
int nls_growbuf(nlsbuf *buf);

/* Number of result buffers that exist, of all threads (for tests). */
int nls_buffer_count(void);

/* Begins and ends one use of the library (the work of TNLSinit/TNLSfinish). */
int nls_beginuse(void);
void nls_enduse(void);

/* A real id for id (special ids through their slots), or -1 when invalid. */
int nls_realid(int id);
/* The entry of a real or special id, or null. Takes the lock only to read. */
nlsenc *nls_getenc(int id);
/* Name resolution from the normalising step on; the caller holds the lock. */
int nls_getencid_locked(const char *name);

/* Codecs of system code pages (ids 10 and up). nls_cp_create builds the
 * codec state of a code page: null when the system does not support the code
 * page or memory runs out. */
void *nls_cp_create(unsigned codepage);
void nls_cp_free(void *state);
unsigned nls_cp_number(const void *state);
int nls_cp_decode(void *state, const char **in, const char *inend, char **out, char *outend,
                  int flags);
int nls_cp_encode(void *state, const char **in, const char *inend, char **out, char *outend,
                  int flags);

/* Reads the user's (then the system's) language into code; "en" when
 * neither answers. */
void nls_locale_language(char code[NLS_LANG_SIZE]);

/* Reads the catalogue of dom for the current language; lock held. */
void nls_catalogue_read(msgdom *dom);
/* Frees the catalogue texts of dom (and its retired catalogues). */
void nls_catalogue_free(msgdom *dom);

/* Well-formedness of UTF-8 by the Unicode table: 1 when the whole text is
 * well formed. */
int nls_utf8_valid(const char *text, int length);

/* Number of continuation bytes a lead byte announces (classic table). */
extern const unsigned char nls_utf8_trail[256];

#endif
