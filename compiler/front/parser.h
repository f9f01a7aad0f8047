/*
 * The parser's shared state and helpers, used by the parser's files:
 * parser.cpp (model structure, blocks, error recovery), parser_decl.cpp
 * (declarations, types, parameters, subroutines), parser_stmt.cpp
 * (statements) and parser_expr.cpp (expressions). Recursive descent over
 * the lexer's token array; every parse function returns its node, or null
 * after the error has been reported (callers pass null on and report
 * nothing more). Recursion is bounded by VF_MAX_DEPTH; past it, or past
 * the error limit, parsing stops and the functions unwind.
 */
#ifndef VORLA_FRONT_PARSER_H
#define VORLA_FRONT_PARSER_H

#include "ast.h"
#include "diag.h"
#include "lexer.h"

#define VF_MAX_DEPTH 200

struct vf_parser {
    const std::vector<vf_token> *toks;
    vf_lexout *lex;            /* its lexical errors are reported as we pass */
    int pos;
    vf_ast *ast;
    vf_diag *d;
    int depth;
    int abort;
    int eof_reported;          /* one "expected before end of file" only */
    int explterm, noimplicit;
    int nest;                  /* open brackets in the current expression */
    int stmt_start;            /* first token of the current item */
    int open[T_NKINDS];        /* closers the enclosing constructs wait for */
};

/* tokens */
const vf_token *vp_cur(const vf_parser *P);
const vf_token *vp_at(const vf_parser *P, int k);
int vp_is(const vf_parser *P, int kind);
void vp_next(vf_parser *P);
int vp_accept(vf_parser *P, int kind);
/* A line break before the current token ends the construct (outside brackets). */
int vp_broken(const vf_parser *P);

/* errors */
void vp_error_at(vf_parser *P, const vf_token *t, int id, ...);   /* at t */
void vp_error_before(vf_parser *P, int id, const char *arg);      /* "... before <cur>" */
void vp_error_node(vf_parser *P, const vf_node *n, int id);
int vp_expect(vf_parser *P, int kind);
int vp_enter(vf_parser *P);
void vp_leave(vf_parser *P);

/* recovery: skip to the end of the statement begun at token start; with
   want, stop after that token when it comes first. Returns 1 when want
   was found. */
int vp_sync(vf_parser *P, int start, int want);

/* nodes */
vf_node *vp_node(vf_parser *P, int kind, const vf_token *t, const char *text);
vf_node *vp_node_kids(vf_parser *P, int kind, const vf_token *t, const char *text,
                      const std::vector<vf_node *> &kids);

/* blocks: statements up to one of the enders (not consumed) */
int vp_is_closer(int kind);
vf_node *vp_block(vf_parser *P, const vf_token *t, const int *enders, int nenders);
/* Consumes the closer `kind' of the construct opened by `opener', or
   reports it missing. */
int vp_close(vf_parser *P, int kind, const vf_token *opener);
int vp_end_statement(vf_parser *P, int start);
/* The same for the items that are no statements (declarations, parameters,
   uses, options, subroutine headers and ends): `;' is never required. */
int vp_end_item(vf_parser *P, int start);

/* parts */
vf_node *vp_statement(vf_parser *P);
vf_node *vp_declarations(vf_parser *P);
vf_node *vp_requirements(vf_parser *P);
vf_node *vp_initializations(vf_parser *P);
vf_node *vp_parameters(vf_parser *P);
vf_node *vp_subroutine(vf_parser *P);
vf_node *vp_type(vf_parser *P);
vf_node *vp_names(vf_parser *P);
vf_node *vp_expr(vf_parser *P);
vf_node *vp_iterators(vf_parser *P);

#endif
