/*
 * The syntax tree. Every node has a kind, its source position (file id of
 * the message collector's file table, line, column), an optional text
 * (name, operator, string contents), number values and flags, and an
 * array of children. Nodes, texts and child arrays live in the tree's
 * arena and go away together with vf_ast_free.
 *
 * The layout of each kind's children is given beside the kind; vf_dump
 * prints a tree as a compact S-expression (the tests compare these).
 */
#ifndef VORLA_FRONT_AST_H
#define VORLA_FRONT_AST_H

#include <string>
#include <vector>

#include "diag.h"

enum vf_nodekind {
    /* structure */
    N_MODEL,        /* text name (flags VF_QUOTED when given as a string, VF_PACKAGE); kids items */
    N_USES,         /* kids N_STR */
    N_OPTIONS,      /* kids N_IDENT */
    N_PARAMETERS,   /* kids N_PARAM */
    N_PARAM,        /* text name; kid value */
    N_DECLS,        /* kids N_CONST, N_VAR, N_TYPEDEF */
    N_CONST,        /* text name; kid value */
    N_VAR,          /* kids N_NAMES, type */
    N_TYPEDEF,      /* text name; kid type */
    N_NAMES,        /* kids N_IDENT */
    /* types */
    N_TBASIC,       /* text integer real string boolean mpvar linctr range */
    N_TNAMED,       /* text type name */
    N_TSET,         /* kid element type */
    N_TLIST,        /* kid element type */
    N_TARRAY,       /* flag VF_DYNAMIC; kids N_INDEXES, element type */
    N_INDEXES,      /* kids: index set expressions or N_NAMEDIDX */
    N_NAMEDIDX,     /* text name; kid type (R: range, S: set of string) */
    N_TRECORD,      /* kids N_VAR (fields) */
    /* subroutines */
    N_PROC,         /* text name; flag VF_FORWARD; kids N_FPARAMS, [N_BLOCK] */
    N_FUNC,         /* text name; flag VF_FORWARD; kids N_FPARAMS, result type, [N_BLOCK] */
    N_FPARAMS,      /* kids N_VAR */
    /* statements */
    N_BLOCK,        /* kids statements */
    N_ASSIGN,       /* text ":=" "+=" "-="; kids target, value */
    N_ARRAYINIT,    /* kids target, [N_INDEXES], values */
    N_CTRTYPE,      /* text is_integer ...; kids expression, [value] */
    N_IF,           /* kids cond, N_BLOCK, then N_ELIF..., [N_ELSE] */
    N_ELIF,         /* kids cond, N_BLOCK */
    N_ELSE,         /* kid N_BLOCK */
    N_CASE,         /* kids selector, N_CASEITEM..., [N_ELSE] */
    N_CASEITEM,     /* kids N_LABELS, N_BLOCK */
    N_LABELS,       /* kids expressions (ranges as ".." nodes) */
    N_FORALL,       /* kids N_ITERS, N_BLOCK (flag VF_DOBLOCK for do...end-do) */
    N_WHILE,        /* kids cond, N_BLOCK (flag VF_DOBLOCK) */
    N_REPEAT,       /* kids N_BLOCK, cond */
    N_WITH,         /* kids problem, N_BLOCK */
    N_BREAK, N_NEXT,
    N_EXIT,         /* kid [code] */
    N_WRITE,        /* write/writeln, fwrite/fwriteln (the stream first); kids N_WARG */
    N_WARG,         /* kids value, [width, [precision]] */
    N_EXPRSTMT,     /* kid expression (calls, constraints) */
    /* expressions */
    N_INT,          /* ival */
    N_REAL,         /* rval */
    N_STR,          /* text */
    N_BOOL,         /* ival 0/1 */
    N_IDENT,        /* text */
    N_CALL,         /* kids callee (N_IDENT or N_FIELD), arguments */
    N_FIELD,        /* text field; kid record */
    N_BINOP,        /* text operator ("+", "..", "not in", "and", ...); kids 2 */
    N_UNOP,         /* text "-" "+" "not"; kid */
    N_SETLIT,       /* kids elements */
    N_LISTLIT,      /* kids elements */
    N_AGG,          /* text sum prod min max union inter or and; kids N_ITERS, operand */
    N_ITERS,        /* kids N_ITER */
    N_ITER,         /* kids N_NAMES, set, [condition] */
    N_IFEXPR,       /* kids cond, then, else */
    /* data blocks */
    N_INITS,        /* text from/to; kids file, N_INITITEM... */
    N_INITITEM,     /* kids target (N_IDENT, N_FIELD, N_NAMES or N_EVAL), [label] */
    N_EVAL,         /* kid expression (evaluation of ...) */
    /* packages */
    N_REQS,         /* requirements: kids N_CONST, N_VAR, N_TYPEDEF, forward N_PROC/N_FUNC */
    N_VERSION,      /* text the version as written ("1.2.3") */
    N_NKINDS
};

enum {
    VF_QUOTED = 1,
    VF_DYNAMIC = 2,
    VF_FORWARD = 4,
    VF_DOBLOCK = 8,
    VF_PUBLIC = 16,     /* declarations, subroutines: `public' */
    VF_PACKAGE = 32,    /* N_MODEL: the unit is a package */
};

struct vf_node {
    int kind;
    int file, line, col;
    const char *text;     /* never null ("" when none) */
    int ival;
    double rval;
    int flags;
    int nkids;
    vf_node **kids;
};

struct vf_arena;

struct vf_ast {
    vf_arena *arena;
    vf_node *root;        /* N_MODEL, or null when no model was found */
};

VF_API vf_ast *vf_ast_new(void);
VF_API void vf_ast_free(vf_ast *ast);

/* A new node with no children; text copied (null: ""). */
vf_node *vf_node_new(vf_ast *ast, int kind, int file, int line, int col, const char *text);
/* Sets a node's children from the list (copied into the arena). */
void vf_node_setkids(vf_ast *ast, vf_node *n, const std::vector<vf_node *> &kids);
/* Copies a text into the arena. */
const char *vf_ast_strdup(vf_ast *ast, const char *s, size_t n);

/* Name of a node kind as the dumper prints it. */
VF_API const char *vf_node_name(int kind);

/* The tree as an S-expression: (kind attributes children...); with
   positions, every node is followed by @line:col. */
VF_API std::string vf_dump(const vf_node *n, int positions);

#endif
