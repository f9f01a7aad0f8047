/*
 * Data blocks: `initializations from FILE' / `initializations to FILE',
 * then items up to `end-initializations'. An item is a name (or a field
 * reference), `[a, b]' for several arrays in one table, or
 * `evaluation of expr', each optionally followed by `as LABEL'. Several
 * items may share a line.
 */
#include "parser.h"

/* name, name.field ... */
static vf_node *item_target(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    if (vp_accept(P, K_EVALUATION)) {
        if (!vp_expect(P, K_OF))
            return nullptr;
        vf_node *e = vp_expr(P);
        return e ? vp_node_kids(P, N_EVAL, t, nullptr, {e}) : nullptr;
    }
    if (t->kind == T_LBRACK) {
        vp_next(P);
        P->nest++;
        vf_node *names = vp_names(P);
        P->nest--;
        if (!names || !vp_expect(P, T_RBRACK))
            return nullptr;
        return names;
    }
    if (!vp_accept(P, T_IDENT)) {
        vp_error_before(P, VF_E_IDENT_EXPECTED, nullptr);
        return nullptr;
    }
    vf_node *n = vp_node(P, N_IDENT, t, t->text.c_str());
    while (vp_is(P, T_DOT) && !vp_broken(P)) {
        vp_next(P);
        const vf_token *f = vp_cur(P);
        if (vp_broken(P) || !vp_accept(P, T_IDENT)) {
            vp_error_before(P, VF_E_IDENT_EXPECTED, nullptr);
            return nullptr;
        }
        n = vp_node_kids(P, N_FIELD, f, f->text.c_str(), {n});
    }
    return n;
}

static vf_node *init_item(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    vf_node *target = item_target(P);
    if (!target)
        return nullptr;
    std::vector<vf_node *> kids{target};
    if (vp_accept(P, K_AS)) {
        vf_node *label = vp_expr(P);
        if (!label)
            return nullptr;
        kids.push_back(label);
    } else if (target->kind == N_NAMES || target->kind == N_EVAL) {
        vp_error_before(P, VF_E_EXPECTED, "as");
        return nullptr;
    }
    return vp_node_kids(P, N_INITITEM, t, nullptr, kids);
}

vf_node *vp_initializations(vf_parser *P)
{
    const vf_token *t = vp_cur(P);
    int start = P->pos;
    vp_next(P);
    const vf_token *dir = vp_cur(P);
    vf_node *file = nullptr;
    if (vp_accept(P, K_FROM) || vp_accept(P, K_TO))
        file = vp_expr(P);
    else
        vp_error_before(P, VF_E_EXPECTED, "from");
    if (!file) {
        vp_sync(P, start, T_EOF);
        file = vp_node(P, N_STR, t, nullptr);
    } else {
        vp_end_item(P, start);
    }
    std::vector<vf_node *> kids{file};
    while (!P->abort && !vp_is(P, K_END_INITIALIZATIONS) && !vp_is(P, T_EOF) &&
           !vp_is_closer(vp_cur(P)->kind)) {
        if (vp_accept(P, T_SEMI))
            continue;
        int before = P->pos;
        P->stmt_start = before;
        vf_node *item = init_item(P);
        if (item)
            kids.push_back(item);
        else
            vp_sync(P, before, T_EOF);
        if (P->pos == before)
            vp_next(P);
    }
    int end = P->pos;
    if (vp_close(P, K_END_INITIALIZATIONS, t))
        vp_end_statement(P, end);
    const char *how = dir->kind == K_TO ? "to" : "from";
    return vp_node_kids(P, N_INITS, t, how, kids);
}
