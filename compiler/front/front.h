/*
 * The front end of the model compiler: source text in, syntax tree and
 * messages out. vf_parse_text parses a source held in memory (a host may
 * read it from any stream), vf_parse_file a local file; included files are
 * read through the given source reader (vf_file_reader() for local files).
 * Whatever the input, the call returns with messages for every error and a
 * tree of what could be parsed, in time bounded by the input's size.
 */
#ifndef VORLA_FRONT_H
#define VORLA_FRONT_H

#include <stddef.h>

#include "ast.h"
#include "diag.h"
#include "lexer.h"

struct vf_unit {
    vf_ast *ast;                      /* always set; ast->root may be null */
    std::vector<vf_annot> annots;     /* `!@' annotations, in source order */
    int explterm, noimplicit;         /* options the model gave */
};

/* Returns 0 when the source parsed without error, 1 otherwise (syntax
   error or a source that could not be read). The unit is filled either
   way; release it with vf_unit_free. */
VF_API int vf_parse_text(const char *name, const char *text, size_t len,
                         const vf_reader *rd, vf_diag *d, vf_unit *out);
VF_API int vf_parse_file(const char *path, const vf_reader *rd, vf_diag *d, vf_unit *out);
VF_API void vf_unit_free(vf_unit *u);

/* Canonical key of a local path (malloc'd), for include cycle detection. */
char *vf_file_key(const char *path);

#endif
