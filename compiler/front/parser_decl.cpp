/*
 * Declarations and subroutines: declarations blocks (constants, typed
 * names, named types), types (basic, module types by name, set of, list
 * of, [dynamic] array(...) of, record ... end-record), the parameters
 * block, and procedures and functions with their parameter lists, forward
 * declarations included. Overloads are simply several definitions.
 */
#include <string.h>

#include "parser.h"

// Turns the tokens of declarations, parameters, requirements and subroutines into AST nodes,
// advancing the one cursor P->pos that the functions share. Blocks run through item_block and
// block_items, which call an item parser for each entry; entries reach names_type or
// const_or_type, and these go down into vp_type, which comes back to typed_names for record
// fields. A null from a lower function means the error is already reported, so the line-level
// functions skip with vp_sync and the loop goes on. P->open and P->nest are raised and lowered in
// pairs, since recovery and line-break handling depend on them.
static const int proc_enders[] = {K_END_PROCEDURE};
static const int func_enders[] = {K_END_FUNCTION};

/* a, b, c */
vf_node *vp_names(vf_parser *P)
{
    // Kept so that the list node gets the position of its first name.
    const vf_token *t = vp_cur(P);
    std::vector<vf_node *> names;
    for (;;) {
        const vf_token *n = vp_cur(P);
        if (!vp_accept(P, T_IDENT)) {
            vp_error_before(P, VF_E_IDENT_EXPECTED, nullptr);
            return nullptr;
        }
        names.push_back(vp_node(P, N_IDENT, n, n->text.c_str()));
        // The comma is taken only when another name follows and the token after it can continue or
        // end a name list. In `a, b: integer' the test at a sees b and `:', so both names are
        // collected; in `a, b = 3' the comma is left for the caller, which then fails on it.
        if (!(vp_is(P, T_COMMA) && vp_at(P, 1)->kind == T_IDENT &&
              (vp_at(P, 2)->kind == T_COMMA || vp_at(P, 2)->kind == T_COLON ||
               vp_at(P, 2)->kind == K_IN || vp_at(P, 2)->kind == T_RBRACK)))
            break;
        vp_next(P);
    }
    return vp_node_kids(P, N_NAMES, t, nullptr, names);
}

static int is_basic_type(int kind)
{
    return kind == K_INTEGER || kind == K_REAL || kind == K_STRING || kind == K_BOOLEAN ||
           kind == K_MPVAR || kind == K_LINCTR || kind == K_RANGE;
}

static int starts_type(int kind)
{
    return is_basic_type(kind) || kind == K_SET || kind == K_LIST || kind == K_ARRAY ||
           kind == K_DYNAMIC || kind == K_RECORD;
}

/* One index of an array type: `R: range', a type, or a set expression. */
static vf_node *array_index(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    // Two tokens of lookahead settle this form, so an index that is a plain name is not mistaken
    // for a label.
    if (t->kind == T_IDENT && vp_at(P, 1)->kind == T_COLON) {
        vp_next(P);
        vp_next(P);
        vf_node *ty = vp_type(P);
        return ty ? vp_node_kids(P, N_NAMEDIDX, t, t->text.c_str(), {ty}) : nullptr;
    }
    // A basic type word followed by `(' is a conversion such as integer(x), so it goes to the
    // expression parser. A plain name is not in starts_type either: array(R) yields an identifier
    // expression, and whether R is a set or a type is not decided here.
    if (starts_type(t->kind) && !(is_basic_type(t->kind) && vp_at(P, 1)->kind == T_LPAR))
        return vp_type(P);
    return vp_expr(P);
}

static vf_node *array_type(vf_parser *P, int dynamic)
{
    // With `dynamic' the caller has already passed that word, so the node sits at `array' in both
    // forms.
    const vf_token *t = vp_cur(P);
    vp_next(P);
    const vf_token *p = vp_cur(P);
    if (!vp_expect(P, T_LPAR))
        return nullptr;
    std::vector<vf_node *> idx;
    // Inside the parentheses a line break must not end an index expression. The count is lowered
    // again below on success and failure alike, before the closer is checked.
    P->nest++;
    int ok = 1;
    do {
        vf_node *i = array_index(P);
        if (!i) {
            ok = 0;
            break;
        }
        idx.push_back(i);
    } while (vp_accept(P, T_COMMA));
    P->nest--;
    if (!ok || !vp_expect(P, T_RPAR) || !vp_expect(P, K_OF))
        return nullptr;
    vf_node *elem = vp_type(P);
    if (!elem)
        return nullptr;
    // The node has two children, the index list and the element type: array(R: range, 1..5) of
    // real gives N_INDEXES with a named index and a `..' expression, then N_TBASIC.
    vf_node *n = vp_node_kids(P, N_TARRAY, t, nullptr,
                              {vp_node_kids(P, N_INDEXES, p, nullptr, idx), elem});
    if (dynamic)
        n->flags |= VF_DYNAMIC;
    return n;
}

static vf_node *typed_names(vf_parser *P, int start);

static vf_node *record_type(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    vp_next(P);
    std::vector<vf_node *> fields;
    // Announces that end-record is awaited, so that blocks parsed inside can tell a closer that
    // belongs to an enclosing construct from a stray one.
    P->open[K_END_RECORD]++;
    int nest = P->nest;
    // A record may stand inside brackets, for instance as an array index, but its fields still end
    // at line breaks. The bracket count is therefore zeroed for the body and put back afterwards.
    P->nest = 0;
    // Stops also at a closer some enclosing construct waits for; vp_close then reports the missing
    // end-record and the outer construct still finds its own closer.
    while (!P->abort && !vp_is(P, K_END_RECORD) && !vp_is(P, T_EOF) &&
           !(vp_is_closer(vp_cur(P)->kind) && P->open[vp_cur(P)->kind] > 0)) {
        if (vp_accept(P, T_SEMI))
            continue;
        int before = P->pos;
        P->stmt_start = before;
        vf_node *f = typed_names(P, before);
        if (f)
            fields.push_back(f);
        // Guarantees progress: if the field parser and its recovery consumed nothing, one token is
        // dropped, or the loop would spin on it.
        if (P->pos == before)
            vp_next(P);
    }
    P->open[K_END_RECORD]--;
    P->nest = nest;
    if (!vp_close(P, K_END_RECORD, t))
        return nullptr;
    return vp_node_kids(P, N_TRECORD, t, nullptr, fields);
}

static vf_node *type_body(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    if (is_basic_type(t->kind)) {
        vp_next(P);
        return vp_node(P, N_TBASIC, t, vf_token_spelling(t->kind));
    }
    switch (t->kind) {
    case T_IDENT:
        vp_next(P);
        return vp_node(P, N_TNAMED, t, t->text.c_str());
    case K_SET:
    case K_LIST: {
        vp_next(P);
        if (!vp_expect(P, K_OF))
            return nullptr;
        // Element types go through vp_type, not type_body, so that nesting such as `set of set of
        // ...' counts towards the depth limit.
        vf_node *e = vp_type(P);
        return e ? vp_node_kids(P, t->kind == K_SET ? N_TSET : N_TLIST, t, nullptr, {e})
                 : nullptr;
    }
    case K_ARRAY: return array_type(P, 0);
    case K_DYNAMIC:
        vp_next(P);
        if (!vp_is(P, K_ARRAY)) {
            vp_error_before(P, VF_E_EXPECTED, "array");
            return nullptr;
        }
        return array_type(P, 1);
    case K_RECORD: return record_type(P);
    }
    vp_error_before(P, VF_E_TYPE_EXPECTED, nullptr);
    return nullptr;
}

// The depth-counted entry to type_body. vp_leave is called only when vp_enter succeeded, and it
// runs for a null result too, which keeps the count balanced.
vf_node *vp_type(vf_parser *P)
{
    if (!vp_enter(P))
        return nullptr;
    vf_node *n = type_body(P);
    vp_leave(P);
    return n;
}

/* names: type (in declarations, records and parameter lists) */
static vf_node *names_type(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    vf_node *names = vp_names(P);
    if (!names || !vp_expect(P, T_COLON))
        return nullptr;
    vf_node *ty = vp_type(P);
    return ty ? vp_node_kids(P, N_VAR, t, nullptr, {names, ty}) : nullptr;
}

/* A line of a declarations block or record: names: type, with recovery. */
static vf_node *typed_names(vf_parser *P, int start)
{
    if (!vp_is(P, T_IDENT)) {
        vp_error_before(P, VF_E_DECL_EXPECTED, nullptr);
        vp_sync(P, start, T_EOF);
        return nullptr;
    }
    vf_node *n = names_type(P);
    if (!n) {
        vp_sync(P, start, T_EOF);
        return nullptr;
    }
    vp_end_item(P, start);
    return n;
}

/* N = value or T = type */
static vf_node *const_or_type(vf_parser *P, int start)
{
    const vf_token *name = vp_cur(P);
    vp_next(P);
    vp_next(P);
    /* `public record': the fields of a package's record are all public */
    if (vp_is(P, K_PUBLIC) && vp_at(P, 1)->kind == K_RECORD)
        vp_next(P);
    const vf_token *v = vp_cur(P);
    vf_node *n;
    // The same test as in array_index: T = integer defines a type, while N = integer(x) is a
    // constant. T = S with a plain name S becomes N_CONST, as the parser cannot tell what S names.
    if (starts_type(v->kind) && !(is_basic_type(v->kind) && vp_at(P, 1)->kind == T_LPAR)) {
        vf_node *ty = vp_type(P);
        n = ty ? vp_node_kids(P, N_TYPEDEF, name, name->text.c_str(), {ty}) : nullptr;
    } else {
        vf_node *e = vp_expr(P);
        n = e ? vp_node_kids(P, N_CONST, name, name->text.c_str(), {e}) : nullptr;
    }
    if (!n) {
        vp_sync(P, start, T_EOF);
        return nullptr;
    }
    vp_end_item(P, start);
    return n;
}

static vf_node *declaration(vf_parser *P)
{
    int start = P->pos;
    if (vp_is(P, T_IDENT) && vp_at(P, 1)->kind == T_EQ)
        return const_or_type(P, start);
    return typed_names(P, start);
}

/* What an item parser returns for a word that ends its block early. */
static vf_node block_end;

/* The items of a block up to its closer, each parsed by item; a closer
 * of an enclosing construct ends it too. */
static std::vector<vf_node *> block_items(vf_parser *P, int closer,
                                          vf_node *(*item)(vf_parser *P, int start))
{
    std::vector<vf_node *> items;
    P->open[closer]++;
    while (!P->abort) {
        const vf_token *c = vp_cur(P);
        if (c->kind == T_EOF || c->kind == closer)
            break;
        // A closer nobody waits for does not stop the loop here; it is handed to the item parser,
        // which decides what to do with it.
        if (vp_is_closer(c->kind) && P->open[c->kind] > 0)
            break;
        if (vp_accept(P, T_SEMI))
            continue;
        int before = P->pos;
        P->stmt_start = before;
        vf_node *d = item(P, before);
        // Must come before the push and the progress check, so that the word ending the block
        // stays unread for whoever parses it.
        if (d == &block_end)
            break;
        if (d)
            items.push_back(d);
        if (P->pos == before)
            vp_next(P);
    }
    P->open[closer]--;
    return items;
}

static vf_node *declarations_item(vf_parser *P, int start)
{
    (void)start;
    const vf_token *c = vp_cur(P);
    // These words can start no declaration, so meeting one means the closer was left out. Ending
    // here lets vp_close report that once, and the subroutine that follows is parsed as usual.
    if (c->kind != T_IDENT &&
        (vp_is_closer(c->kind) || c->kind == K_PROCEDURE || c->kind == K_FUNCTION ||
         c->kind == K_FORWARD || c->kind == K_DECLARATIONS))
        return &block_end;
    return declaration(P);
}

/* The block from its opening word to its closer, as a node of kind. */
static vf_node *item_block(vf_parser *P, int closer, int kind,
                           vf_node *(*item)(vf_parser *P, int start))
{
    const vf_token *t = vp_cur(P);
    int start = P->pos;
    vp_next(P);
    std::vector<vf_node *> items = block_items(P, closer, item);
    // The closer is followed by an end of item only if it was found. The node is built either way,
    // so entries already parsed survive a missing closer.
    if (vp_close(P, closer, t))
        vp_end_item(P, start);
    return vp_node_kids(P, kind, t, nullptr, items);
}

vf_node *vp_declarations(vf_parser *P)
{
    return item_block(P, K_END_DECLARATIONS, N_DECLS, declarations_item);
}

vf_node *vp_parameters(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    int start = P->pos;
    vp_next(P);
    std::vector<vf_node *> params;
    // Unlike block_items, this loop stops at any closer, whether or not a construct waits for it.
    while (!P->abort && !vp_is(P, K_END_PARAMETERS) && !vp_is(P, T_EOF) &&
           !vp_is_closer(vp_cur(P)->kind)) {
        if (vp_accept(P, T_SEMI))
            continue;
        int pstart = P->pos;
        P->stmt_start = pstart;
        const vf_token *name = vp_cur(P);
        if (name->kind != T_IDENT || vp_at(P, 1)->kind != T_EQ) {
            // Passing the name first makes the message point at the token standing where `=' was
            // expected.
            if (name->kind == T_IDENT) {
                vp_next(P);
                vp_error_before(P, VF_E_EXPECTED, "=");
            } else {
                vp_error_before(P, VF_E_PARAM_EXPECTED, nullptr);
            }
            vp_sync(P, pstart, T_EOF);
            // Recovery may stop at once on the offending token, so one is dropped to keep the loop
            // moving.
            if (P->pos == pstart)
                vp_next(P);
            continue;
        }
        vp_next(P);
        vp_next(P);
        vf_node *v = vp_expr(P);
        // No progress check is needed here, because the name and `=' have already been consumed.
        if (!v) {
            vp_sync(P, pstart, T_EOF);
            continue;
        }
        params.push_back(vp_node_kids(P, N_PARAM, name, name->text.c_str(), {v}));
        vp_end_item(P, pstart);
    }
    if (vp_close(P, K_END_PARAMETERS, t))
        vp_end_item(P, start);
    return vp_node_kids(P, N_PARAMETERS, t, nullptr, params);
}

/* (a, b: integer, s: set of string) */
static vf_node *formal_params(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    std::vector<vf_node *> groups;
    // No parentheses means no parameters: an empty N_FPARAMS is returned, since null is kept for
    // errors.
    if (!vp_accept(P, T_LPAR))
        return vp_node_kids(P, N_FPARAMS, t, nullptr, groups);
    P->nest++;
    int ok = 1;
    if (!vp_is(P, T_RPAR)) {
        do {
            vf_node *g = names_type(P);
            if (!g) {
                ok = 0;
                break;
            }
            groups.push_back(g);
        } while (vp_accept(P, T_COMMA));
    }
    P->nest--;
    if (!ok || !vp_expect(P, T_RPAR))
        return nullptr;
    return vp_node_kids(P, N_FPARAMS, t, nullptr, groups);
}

/* The header after procedure/function: name, parameters, result type. */
static vf_node *sub_header(vf_parser *P, const vf_token *kw, int forward, int start)
{
    int isfunc = kw->kind == K_FUNCTION;
    const vf_token *name = vp_cur(P);
    vf_node *params = nullptr, *result = nullptr;
    if (!vp_accept(P, T_IDENT)) {
        vp_error_before(P, VF_E_IDENT_EXPECTED, nullptr);
    } else if ((params = formal_params(P)) != nullptr && isfunc) {
        if (vp_expect(P, T_COLON))
            result = vp_type(P);
        // A failed result type discards the parameters as well, so that the single test on params
        // below chooses between recovery and a normal end.
        if (!result)
            params = nullptr;
    }
    if (!params)
        vp_sync(P, start, T_EOF);
    else
        vp_end_item(P, start);
    vf_node *n = vp_node(P, isfunc ? N_FUNC : N_PROC, kw,
                         name->kind == T_IDENT ? name->text.c_str() : "");
    if (forward)
        n->flags |= VF_FORWARD;
    // Placeholders keep the child positions fixed after an error: an empty parameter list, and for
    // a function a type named "?".
    std::vector<vf_node *> kids{params ? params : vp_node(P, N_FPARAMS, kw, nullptr)};
    if (isfunc)
        kids.push_back(result ? result : vp_node(P, N_TNAMED, kw, "?"));
    vf_node_setkids(P->ast, n, kids);
    return n;
}

vf_node *vp_subroutine(vf_parser *P)
{
    int start = P->pos;
    int forward = vp_accept(P, K_FORWARD);
    const vf_token *kw = vp_cur(P);
    if (kw->kind != K_PROCEDURE && kw->kind != K_FUNCTION) {
        vp_error_before(P, VF_E_EXPECTED, "procedure");
        vp_sync(P, start, T_EOF);
        return nullptr;
    }
    vp_next(P);
    vf_node *n = sub_header(P, kw, forward, start);
    // A forward declaration has no body and no closer, so its node keeps just the header's
    // children.
    if (forward)
        return n;
    int isfunc = kw->kind == K_FUNCTION;
    vf_node *body = vp_block(P, kw, isfunc ? func_enders : proc_enders, 1);
    int end = isfunc ? K_END_FUNCTION : K_END_PROCEDURE;
    // The end word is an item of its own, measured from here and not from the header.
    int bstart = P->pos;
    if (vp_close(P, end, kw))
        vp_end_item(P, bstart);
    // The header's children are copied out first because vf_node_setkids sets the whole list anew,
    // now with the body last: index 1 for a procedure, 2 for a function.
    std::vector<vf_node *> kids(n->kids, n->kids + n->nkids);
    kids.push_back(body);
    vf_node_setkids(P->ast, n, kids);
    return n;
}

/* requirements ... end-requirements: what a package needs the model
 * that uses it to define: declarations, and subroutine headers without a
 * body (taken as forward declarations). */
static vf_node *requirements_item(vf_parser *P, int start)
{
    const vf_token *c = vp_cur(P);
    if (c->kind == K_PROCEDURE || c->kind == K_FUNCTION) {
        vp_next(P);
        // The 1 marks the node VF_FORWARD although no `forward' word was written.
        return sub_header(P, c, 1, start);
    }
    if (c->kind == T_IDENT)
        return declaration(P);
    vp_error_before(P, VF_E_IDENT_EXPECTED, nullptr);
    vp_sync(P, start, T_EOF);
    return nullptr;
}

vf_node *vp_requirements(vf_parser *P)
{
    return item_block(P, K_END_REQUIREMENTS, N_REQS, requirements_item);
}
