/*
 * The code generator's entry point: semantic analysis of a parsed unit
 * (scopes, types, overloads, module signatures, constant folding) and code
 * generation into a program of the BIM writer. The caller (the compiler
 * library's driver) parses the source, calls vc_generate and writes the
 * program wherever the target says.
 */
#ifndef VORLA_GEN_VCGEN_H
#define VORLA_GEN_VCGEN_H

#include <string>
#include <utility>
#include <vector>

#include "bimwriter.h"
#include "front.h"

struct vc_genopts {
    int debug;            /* line marks, debug tables, local names, ",debug" in the system comment */
    int secured;          /* no debug tables, no local names */
    int info;             /* fill the identifier block */
    const char *comment;  /* the user comment, or null */
    const char *source;   /* the source name as given (for messages), or null */
    /* the files the unit was read from (name as read, text), the main
     * source first: a package carries them for the models that use it */
    const std::vector<std::pair<std::string, std::string>> *sources;
};

/* Returns 0 with a new program in *out (the caller destroys it with
 * bimw_destroy), or 2 after semantic errors (each reported in d; *out is
 * null). When o->info is set, *info receives the identifier block: the
 * line "DICO_START", one line per identifier, the line "DICO_END", each
 * ending with a newline. A unit whose tree is null gives 2. */
int vc_generate(const vf_unit *u, const vc_genopts *o, vf_diag *d, bimwriter **out,
                std::string *info);

/* The i-th name (from 0) of the language's stream, clock, message-domain
 * and publication functions and stream mode constants, as the compiler
 * knows them; null past the last. The documentation's index is checked
 * against these. */
const char *vc_io_word(int i);

/* The same for the compiler's other built-in tables: the number, text and
 * conversion functions (abs, strfmt, getparam), the set and list functions
 * (getsize, cuthead, maxlist), the constraint functions (getcoeff,
 * sethidden) and the solution and problem functions with their constants
 * (getsol, exportprob, EP_MAX). A name of several forms is given once. */
const char *vc_core_word(int i);
const char *vc_coll_word(int i);
const char *vc_ctr_word(int i);
const char *vc_problem_word(int i);

#endif
