/*
 * The lexer: turns a source text into the token array the parser reads,
 * with every token's file, line, column and end, and whether a line break
 * precedes it (statements end at line breaks). Comments are dropped,
 * annotations (`!@word ...' at the start of a line) kept aside for tools,
 * and `include "file"' is done here: the named file is read through the
 * source reader and its tokens take the place of the directive, with a
 * depth limit and cycle detection. Lexical errors are reported to the
 * message collector; the token array always ends with one T_EOF.
 */
#ifndef VORLA_FRONT_LEXER_H
#define VORLA_FRONT_LEXER_H

#include <stddef.h>

#include <string>
#include <vector>

#include "diag.h"
#include "tokens.h"

#define VF_MAX_INCLUDE_DEPTH 16
#define VF_MAX_FILES 256

struct vf_token {
    int kind;
    int file, line, col;     /* first character, columns from 1 */
    int eline, ecol;         /* just after the last character */
    int brk;                 /* a line break (or file start) precedes it */
    std::string text;        /* identifier, string contents, number spelling */
    int ival;                /* T_ERROR: 1 for an unknown `end-...' */
    double rval;
};

struct vf_annot {
    int file, line;
    std::string text;        /* after the "!@" */
};

/* How the lexer reads included files: load the file `name' as written in
   the directive of file `from'. On success returns 0 with the contents
   (malloc'd, freed by the caller), the name to show in messages and a key
   that is equal for two names of the same file (both malloc'd). A failure
   returns VF_LOAD_REPORTED when the reader has already told the user why
   (the stream layer's message with the system's reason), else another
   non-zero value. */
enum { VF_LOAD_REPORTED = 2 };
struct vf_reader {
    void *ctx;
    int (*load)(void *ctx, const char *name, const char *from, char **data,
                size_t *len, char **shown, char **key);
};

/* The reader of local files: names relative to the including file's
   folder, then to the current folder. */
VF_API const vf_reader *vf_file_reader(void);

/* A lexical error, reported when the parser reaches token `tok' so that
   all messages come in source order. */
struct vf_lexmsg {
    int tok;
    int id, file, line, col;
    std::string arg;
};

struct vf_lexout {
    std::vector<vf_token> toks;
    std::vector<vf_annot> annots;
    std::vector<vf_lexmsg> msgs;
    size_t flushed = 0;
};

/* Reports the lexical errors found before token `upto' (all: -1). */
VF_API void vf_lex_flush(vf_lexout *out, vf_diag *d, int upto);

/* Tokenizes the text of source `name'; key identifies the file for cycle
   detection (null: the name). Returns the number of errors found (kept
   in out->msgs until vf_lex_flush reports them). rd
   may be null: includes then fail to open. */
VF_API int vf_lex(const char *name, const char *key, const char *text, size_t len,
                  const vf_reader *rd, vf_diag *d, vf_lexout *out);

#endif
