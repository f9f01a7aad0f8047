/*
 * Inside the compiler library: the pieces the entry points put together.
 * The option letters, the naming of a default target, the reading of
 * sources and the writing of compiled files through the runtime's streams,
 * and the routing of messages and the identifier block to the error stream
 * of the run (or of the process, without a run context).
 */
#ifndef VORLA_MC_DRIVER_H
#define VORLA_MC_DRIVER_H

#include <stddef.h>

#include <string>
#include <utility>
#include <vector>

#include "front.h"

typedef struct TRNMcontext TRNMcontext;

/* Results of a compile, as hosts rely on them. */
#define MC_OK 0
#define MC_SYNTAX 1   /* syntax error, or a source that cannot be read */
#define MC_SEMANTIC 2 /* semantic error */
#define MC_TARGET 3   /* target not writable, or a memory target too small */

/* ---- Option letters (mcoptions.cpp) ------------------------------------- */
struct mcopts {
    int debug;           /* G, g: line marks, debug tables, local names */
    int secured;         /* s: no debug tables, no local names */
    int check;           /* S: check only, nothing written */
    int print;           /* p: print the identifier block */
    std::string unknown; /* letters not understood, in the order given */
};

/* Reads the option text (null: none); '-' and blanks are ignored. */
void mc_parseopts(const char *letters, mcopts *o);
/* The target of a null target name: the source name less the extension of
 * its last component, followed by ".bim". */
std::string mc_default_target(const char *source);

/* ---- Streams (mcstreams.cpp) --------------------------------------------- */
/* The whole text of a stream (text mode: converted to UTF-8). quiet: no
 * message for a failed open or read. 0, MC_NOT_OPENED when the stream
 * cannot be opened, 1 when it cannot be read. */
int mc_readstream(TRNMcontext *ctx, const char *name, int quiet, std::string *text);
/* mc_readstream's result when the stream could not be opened (the stream
   layer has said why unless quiet). */
enum { MC_NOT_OPENED = 2 };
/* A source reader of the front end that reads the main source and every
 * included file through the runtime's streams, for the run context ctx.
 * rd->ctx points at holder, which must live as long as the reader. */
struct mcreader {
    TRNMcontext *ctx;
    int loads; /* files read so far; the first is the main source */
    /* every file read: the name as the source or the include wrote it,
     * and its text (a package carries them) */
    std::vector<std::pair<std::string, std::string>> files;
};
void mc_streamreader(mcreader *holder, TRNMcontext *ctx, vf_reader *rd);
/* Writes the compiled file: 0, or MC_TARGET when the target cannot be
 * opened or does not take all of it (a memory block too small). */
int mc_writetarget(TRNMcontext *ctx, const char *name, const unsigned char *data,
                   size_t len);
/* Non-zero when the name (after any "enc:" prefixes) is a fixed memory
 * block of the caller ("mem:addr/size[/sizeaddr]"). */
int mc_is_fixedblock(const char *name);

/* ---- Secured files (mcseal.cpp) ------------------------------------------ */
/* Writes a secured compile's file: signed and/or encrypted as far as the
 * signature module's settings allow (the runtime's sealing), else as it is
 * (names stripped), with a warning naming the source that says what was
 * written. MC_OK, or MC_TARGET when the target cannot be written. */
int mc_writesecured(TRNMcontext *ctx, const char *source, const char *name,
                    const unsigned char *data, size_t len, vf_diag *d);

/* ---- Messages (mcmsgs.cpp) ----------------------------------------------- */
/* Messages of the driver itself, in the band after the front end's. */
enum mcmsgid {
    MC_E_TARGET_IS_SOURCE = 300,
    MC_E_INTERNAL = 301,
    MC_E_NO_SOURCE = 302,
    MC_W_SECURED_PLAIN = 303,       /* a secured file neither signed nor encrypted */
    MC_W_SECURED_UNSIGNED = 304,    /* encrypted, not signed */
    MC_W_SECURED_UNENCRYPTED = 305, /* signed, not encrypted */
    MC_E_SEAL = 306,                /* the signed or encrypted file not written */
};

/* Routes the collector's printed lines to the error stream of ctx as they
 * happen and translates its formats through the "vorla_mc" domain. */
void mc_attach(vf_diag *d, TRNMcontext *ctx);
/* Reports one of the driver's own messages (kind 'E') on file (-1: none). */
void mc_report(vf_diag *d, int id, int file, ...);
/* Reports a warning of the driver's own, without a location. */
void mc_warn(vf_diag *d, int id, ...);
/* Prints a text on the error stream of ctx (the process's for null). */
void mc_print(TRNMcontext *ctx, const char *text);
/* Warns about option letters the compiler does not know. */
void mc_warn_options(TRNMcontext *ctx, const std::string &letters);
/* The format of a driver message number (untranslated) and its kind ('E'
 * or 'W', into *kind when not null), or null for a number not in the table. */
const char *mc_msg_format(int id, char *kind);

#endif
