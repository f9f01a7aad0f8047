/*
 * Syntax-tree storage and the S-expression dumper. Nodes, their texts and
 * child arrays are carved from an arena of large blocks so that a tree of
 * any size is freed in one go. The dump is the tests' view of a tree:
 * lists are (head attributes children...), blocks {...}, set literals
 * #{...}, list literals [...], strings quoted with C escapes.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

#include "ast.h"

// Tree memory comes from a chain of malloc'ed blocks whose head, ast->arena, is the one being
// filled; nodes, copied texts and child arrays are cut from it and are not freed one by one. A
// parser creates nodes with vf_node_new and attaches children with vf_node_setkids. vf_dump then
// walks the finished tree recursively through dump, which appends to one shared string and passes
// kinds without a layout of their own to dump_decl_like. Pointers into the tree stay valid until
// vf_ast_free releases the chain.
struct vf_arena {
    vf_arena *next;
    size_t used, size;
    alignas(8) char mem[1];
};

static void *arena_alloc(vf_ast *ast, size_t n)
{
    // Sizes are rounded up to a multiple of 8 (13 becomes 16), so used stays a multiple of 8 and
    // each returned pointer is aligned for the doubles and pointers in a node.
    n = (n + 7) & ~(size_t)7;
    vf_arena *a = ast->arena;
    // Only the head block is tried; room left in older blocks is not used again.
    if (!a || a->size - a->used < n) {
        // A request above 60000 bytes gets a block of exactly its size, which is then full, so the
        // next request opens a new one.
        size_t size = n > 60000 ? n : 60000;
        vf_arena *b = (vf_arena *)malloc(sizeof(vf_arena) + size);
        if (!b)
            abort();
        b->next = a;
        b->used = 0;
        b->size = size;
        ast->arena = b;
        a = b;
    }
    void *p = a->mem + a->used;
    a->used += n;
    return p;
}

// Zeroed memory means an empty arena chain and a null root. Returns null when calloc fails, unlike
// arena_alloc, which aborts.
vf_ast *vf_ast_new(void)
{
    vf_ast *ast = (vf_ast *)calloc(1, sizeof(vf_ast));
    return ast;
}

void vf_ast_free(vf_ast *ast)
{
    if (!ast)
        return;
    for (vf_arena *a = ast->arena; a;) {
        // The link is read before the block holding it is freed.
        vf_arena *n = a->next;
        free(a);
        a = n;
    }
    free(ast);
}

// s needs no terminator, and may be null when n is 0 because the copy is then skipped.
const char *vf_ast_strdup(vf_ast *ast, const char *s, size_t n)
{
    char *p = (char *)arena_alloc(ast, n + 1);
    if (n)
        memcpy(p, s, n);
    p[n] = 0;
    return p;
}

vf_node *vf_node_new(vf_ast *ast, int kind, int file, int line, int col, const char *text)
{
    vf_node *n = (vf_node *)arena_alloc(ast, sizeof(vf_node));
    // Arena memory is not cleared by malloc, so this is what gives a new node zero flags, no
    // children and a null kids pointer.
    memset(n, 0, sizeof *n);
    n->kind = kind;
    n->file = file;
    n->line = line;
    n->col = col;
    n->text = text ? vf_ast_strdup(ast, text, strlen(text)) : "";
    return n;
}

// Calling this again replaces the array; the old one stays in the arena until the tree is freed.
// The extra slot keeps the request above zero bytes for an empty list.
void vf_node_setkids(vf_ast *ast, vf_node *n, const std::vector<vf_node *> &kids)
{
    n->nkids = (int)kids.size();
    n->kids = (vf_node **)arena_alloc(ast, sizeof(vf_node *) * (kids.size() + 1));
    for (size_t i = 0; i < kids.size(); i++)
        n->kids[i] = kids[i];
}

// Indexed by vf_nodekind, so the order must match the enum exactly. An entry left out in the
// middle shifts every later name without a compile error.
static const char *const names[N_NKINDS] = {
    "model", "uses", "options", "parameters", "=", "declarations", "const", "var",
    "type", "names",
    "basic", "named", "set", "list", "array", "indexes", ":", "record",
    "procedure", "function", "params",
    "block", "assign", "::", "ctrtype", "if", "elif", "else", "case", "of", "labels",
    "forall", "while", "repeat", "with", "break", "next", "exit", "write", ":", "expr",
    "int", "real", "string", "bool", "ident", "call", ".", "binop", "unop",
    "set-of", "list-of", "agg", "iters", "in", "if-expr",
    "initializations", "as", "evaluation",
    "requirements", "version",
};

const char *vf_node_name(int kind)
{
    return kind >= 0 && kind < N_NKINDS ? names[kind] : "?";
}

static void put_string(std::string *o, const char *s)
{
    o->push_back('"');
    // Bytes are read unsigned so that those from 0x80 up, as in UTF-8 text, pass through
    // unchanged; as negative chars they would count as control characters.
    for (const unsigned char *p = (const unsigned char *)s; *p; p++) {
        switch (*p) {
        case '"': *o += "\\\""; break;
        case '\\': *o += "\\\\"; break;
        case '\n': *o += "\\n"; break;
        case '\t': *o += "\\t"; break;
        case '\r': *o += "\\r"; break;
        default:
            if (*p < 0x20 || *p == 0x7F) {
                char b[8];
                // Always three octal digits, so byte 1 followed by the digit 7 gives \0017 and
                // stays unambiguous.
                snprintf(b, sizeof b, "\\%03o", *p);
                *o += b;
            } else {
                o->push_back((char)*p);
            }
        }
    }
    o->push_back('"');
}

static void put_real(std::string *o, double v)
{
    char b[64];
    // Gives the shortest text that reads back as the same double. The 3 bytes held back are for
    // ".0" and the terminator.
    auto r = std::to_chars(b, b + sizeof b - 3, v);
    *r.ptr = 0;
    // Keeps reals distinct from integers in the dump: 2.0 comes out of to_chars as "2" and is
    // printed "2.0". The n in the set leaves inf and nan alone.
    if (!strpbrk(b, ".eEn"))
        strcat(b, ".0");
    *o += b;
}

struct dumper {
    std::string out;
    int positions;
};

static void dump(dumper *D, const vf_node *n);

static void put_pos(dumper *D, const vf_node *n)
{
    if (!D->positions)
        return;
    char b[32];
    snprintf(b, sizeof b, "@%d:%d", n->line, n->col);
    D->out += b;
}

static void kids_from(dumper *D, const vf_node *n, int first)
{
    for (int i = first; i < n->nkids; i++) {
        D->out.push_back(' ');
        dump(D, n->kids[i]);
    }
}

/* (head[@pos] [text] kids...) */
static void list(dumper *D, const vf_node *n, const char *head, const char *text, int first)
{
    D->out.push_back('(');
    D->out += head;
    put_pos(D, n);
    // The text goes out as it is; a caller that wants it quoted runs put_string first, as the
    // N_MODEL case does.
    if (text) {
        D->out.push_back(' ');
        D->out += text;
    }
    kids_from(D, n, first);
    D->out.push_back(')');
}

/* open[@pos] kids... close, without a head */
static void bracketed(dumper *D, const vf_node *n, const char *open, char close)
{
    D->out += open;
    put_pos(D, n);
    for (int i = 0; i < n->nkids; i++) {
        // The first child touches the bracket unless a position stands between: [1 2], but [@3:5
        // 1@3:6 2@3:8].
        if (i || D->positions)
            D->out.push_back(' ');
        dump(D, n->kids[i]);
    }
    D->out.push_back(close);
}

static void atom(dumper *D, const vf_node *n, const char *text)
{
    D->out += text;
    put_pos(D, n);
}

static void dump_decl_like(dumper *D, const vf_node *n)
{
    switch (n->kind) {
    case N_TARRAY:
        list(D, n, n->flags & VF_DYNAMIC ? "dynamic-array" : "array", nullptr, 0);
        return;
    case N_PROC:
    case N_FUNC: {
        // Prefixes add up in a fixed order, so a public forward procedure is headed
        // public-forward-procedure.
        std::string head = n->flags & VF_PUBLIC ? "public-" : "";
        head += n->flags & VF_FORWARD ? "forward-" : "";
        head += names[n->kind];
        list(D, n, head.c_str(), n->text, 0);
        return;
    }
    case N_MODEL: {
        const char *head = n->flags & VF_PACKAGE ? "package" : "model";
        if (n->flags & VF_QUOTED) {
            std::string q;
            put_string(&q, n->text);
            list(D, n, head, q.c_str(), 0);
        } else {
            list(D, n, head, n->text, 0);
        }
        return;
    }
    case N_DECLS:
        list(D, n, n->flags & VF_PUBLIC ? "public-declarations" : "declarations", nullptr, 0);
        return;
    }
    // An empty text is left out rather than printed as a blank. The test relies on text never
    // being null.
    list(D, n, names[n->kind], n->text[0] ? n->text : nullptr, 0);
}

static void dump(dumper *D, const vf_node *n)
{
    if (!n) {
        D->out += "<null>";
        return;
    }
    switch (n->kind) {
    case N_INT: {
        char b[16];
        snprintf(b, sizeof b, "%d", n->ival);
        atom(D, n, b);
        return;
    }
    case N_REAL: {
        std::string s;
        put_real(&s, n->rval);
        atom(D, n, s.c_str());
        return;
    }
    case N_STR: {
        std::string s;
        put_string(&s, n->text);
        atom(D, n, s.c_str());
        return;
    }
    case N_BOOL: atom(D, n, n->ival ? "true" : "false"); return;
    case N_IDENT:
    case N_TBASIC:
    case N_TNAMED: atom(D, n, n->text); return;
    case N_BLOCK: bracketed(D, n, "{", '}'); return;
    case N_SETLIT: bracketed(D, n, "#{", '}'); return;
    case N_LISTLIT: bracketed(D, n, "[", ']'); return;
    case N_NAMES:
    case N_INDEXES:
    case N_LABELS:
    case N_ITERS: bracketed(D, n, "(", ')'); return;
    // The operator or keyword in the text serves as the head, so a + b prints as (+ a b) without
    // the kind name.
    case N_ASSIGN:
    case N_BINOP:
    case N_UNOP:
    case N_CTRTYPE:
    case N_AGG:
    case N_WRITE: list(D, n, n->text, nullptr, 0); return;
    // A value without width or precision prints bare; with them it becomes (: value width
    // precision).
    case N_WARG:
        if (n->nkids == 1)
            dump(D, n->kids[0]);
        else
            list(D, n, ":", nullptr, 0);
        return;
    case N_EXPRSTMT: dump(D, n->nkids ? n->kids[0] : nullptr); return;
    case N_INITITEM:
        if (n->nkids == 1)
            dump(D, n->kids[0]);
        else
            list(D, n, "as", nullptr, 0);
        return;
    // The record comes before the field name, so r.x prints as (. r x), which list cannot do
    // because it puts the text first.
    case N_FIELD:
        D->out += "(.";
        put_pos(D, n);
        kids_from(D, n, 0);
        D->out += " ";
        D->out += n->text;
        D->out.push_back(')');
        return;
    case N_ITER:
        // A single name loses its parentheses: (in i S) against (in (i j) S). With positions on,
        // the long form is kept so that the N_NAMES node's own position is shown.
        if (n->nkids >= 1 && n->kids[0]->kind == N_NAMES && n->kids[0]->nkids == 1 &&
            !D->positions) {
            D->out += "(in ";
            dump(D, n->kids[0]->kids[0]);
            kids_from(D, n, 1);
            D->out.push_back(')');
            return;
        }
        list(D, n, "in", nullptr, 0);
        return;
    }
    dump_decl_like(D, n);
}

std::string vf_dump(const vf_node *n, int positions)
{
    dumper D;
    D.positions = positions;
    dump(&D, n);
    return D.out;
}
