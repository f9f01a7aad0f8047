/*
 * Initialisations blocks: `initializations from FILE' and `initializations
 * to FILE' compiled into one call of built-in 114. Every item becomes three
 * cells, from the bottom: where its value lives (the address of a scalar's
 * cell; the object of a set, list or array), its label and its type word;
 * the file name and a control word (item count, direction, number of
 * description words) go on top. What an item needs computed first (the
 * file name, `evaluation of' values, the list of arrays of a table) is
 * computed in source order into temporary slots before any cell is
 * pushed, and the temporaries holding objects are released after the
 * call. Records (scalars and array entries) are exchanged with all their
 * fields, `r.f' with the field alone: the fields go as record descriptions
 * below the items, found through the position in bits 22-31 of the type
 * words.
 */
#include <string.h>

#include <map>
#include <vector>

#include "vcint.h"
#include "vlopcodes.h"

enum {
    BI_LNEW = 129, BI_LDEL = 131, BI_INIT = 114, BI_ARRDEL = 15,
    INIT_MAXITEMS = 4095,
    INIT_TO = 0x1000,
    TW_SCALAR = 0x1000, TW_LIST = 0x4000,
    DESC_SHIFT = 22, DESC_MAX = 511, DESC_MIN = -512, FIELD_SHIFT = 12
};

/* The record descriptions of a block: the words that follow the items'
 * type words (word 0 is types[n]), each record type's all-fields
 * description made once. */
struct vcdescs {
    int n = 0;
    std::vector<int32_t> words;
    std::map<int, int> allfields;   /* record code -> start in words */
};

/* How an item's reference is pushed. */
enum {
    IR_SYMADDR,  /* the address of the symbol's cell */
    IR_SYMREF,   /* the object the symbol holds */
    IR_SLOTADDR, /* the address of a temporary slot */
    IR_SLOTREF,  /* the object in a temporary slot */
    IR_HOLD      /* a set or list held by vc_collhold */
};

struct vcinititem {
    const vf_node *label = nullptr;  /* the label expression, or null */
    std::string name;                /* the label when there is no expression */
    uint32_t type = 0;               /* the item's type word */
    int how = IR_SYMADDR;
    const vcsym *sym = nullptr;
    int slot = -1;
    vchold hold;
    int release = 0;                 /* the built-in that releases the slot's object after, or 0 */
    int objnew = 0;                  /* the slot holds a new object of this type,
                                      * released after the call */
};

static const vf_node *kid(const vf_node *n, int k)
{
    return n && k < n->nkids ? n->kids[k] : nullptr;
}

static int is_var(const vcsym *s)
{
    return s->kind == SK_GLOBAL || s->kind == SK_LOCAL || s->kind == SK_RETURNED;
}

static int is_basic(int t)
{
    return t >= VT_INT && t <= VT_BOOL;
}

/* A type an item may have: a basic scalar, a set or list of basic values,
 * a record or module-type object, an array of basic values, records or
 * module-type objects. */
static int item_type_ok(int t)
{
    if (is_basic(t) || vc_isuser(t))
        return 1;
    if (vc_isset(t) || vc_islist(t))
        return is_basic(vc_elemtype(t));
    return vc_isarr(t) && (is_basic(vc_elemtype(t)) || vc_isuser(vc_elemtype(t)));
}

static vctypeslot *record_slot(vcgen *g, int code)
{
    vctypeslot *s = vc_isuser(code) ? vc_typetab_slot(g, code) : nullptr;
    return s && s->kind == TS_RECORD ? s : nullptr;
}

/* ---- Record descriptions --------------------------------------------------------- */

/* A position difference that fits the signed 10 bits of a type word; 0
 * (after a message) when it does not. */
static int fits(vcgen *g, const vf_node *at, int d)
{
    if (d >= DESC_MIN && d <= DESC_MAX)
        return 1;
    vc_error(g, at, VC_E_UNSUPPORTED, "Records this large in an initialisations block");
    return 0;
}

static uint32_t desc_bits(int d)
{
    return ((uint32_t)d & 0x3FFu) << DESC_SHIFT;
}

static int all_fields(vcgen *g, const vf_node *at, vcdescs *D, int code, int depth);

/* The word of field k of record type rt at position p of the words; a
 * record field gets the description of all its fields. 0 on failure. */
static int field_word(vcgen *g, const vf_node *at, vcdescs *D, int rt, int k, int p, int depth)
{
    const vcfield &f = vc_typetab_slot(g, rt)->fields[(size_t)k];
    uint32_t w = (f.word & 0xFFFu) | (uint32_t)k << FIELD_SHIFT;
    if (record_slot(g, (int)(f.word & 0xFFF))) {
        int nested = all_fields(g, at, D, (int)(f.word & 0xFFF), depth + 1);
        if (nested < 0 || !fits(g, at, nested - p))
            return 0;
        w |= desc_bits(nested - p);
    }
    D->words[(size_t)p] = (int32_t)w;
    return 1;
}

/* The description selecting every field that the data formats carry (not
 * decision variables or constraints): its start in the words, -1 on
 * failure. */
static int all_fields(vcgen *g, const vf_node *at, vcdescs *D, int code, int depth)
{
    auto made = D->allfields.find(code);
    if (made != D->allfields.end())
        return made->second;
    if (depth > 32) {
        vc_error(g, at, VC_E_UNSUPPORTED, "Records nested this deep in an initialisations block");
        return -1;
    }
    std::vector<int> keep;
    const std::vector<vcfield> &fields = vc_typetab_slot(g, code)->fields;
    for (size_t k = 0; k < fields.size(); k++) {
        int fc = (int)(fields[k].word & 0xFFF);
        if (fc < VT_MPVAR || fc >= 10)
            keep.push_back((int)k);
    }
    int start = (int)D->words.size();
    D->words.push_back((int32_t)keep.size());
    D->words.resize(D->words.size() + keep.size());
    D->allfields[code] = start;
    for (size_t j = 0; j < keep.size(); j++)
        if (!field_word(g, at, D, code, keep[j], start + 1 + (int)j, depth))
            return -1;
    return start;
}

/* The type word of an item of type t whose record description (if any)
 * starts at position start of the words. */
static int item_desc(vcgen *g, const vf_node *at, const vcdescs *D, int start, uint32_t *word)
{
    if (start < 0 || !fits(g, at, D->n + start))
        return 0;
    *word |= desc_bits(D->n + start);
    return 1;
}

static uint32_t item_word(int t)
{
    return (t & 0xF000) ? (uint32_t)t : TW_SCALAR | (uint32_t)t;
}

/* The item's type word, with the description of all fields of a record
 * or of an array's record entries (none without D). */
static int typed_item(vcgen *g, const vf_node *at, vcdescs *D, int t, vcinititem *it)
{
    it->type = item_word(t);
    int code = vc_isarr(t) ? vc_elemtype(t) : t;
    if (!D || !record_slot(g, code))
        return 1;
    return item_desc(g, at, D, all_fields(g, at, D, code, 0), &it->type);
}

/* ---- Preparing the items ------------------------------------------------------ */

/* A named variable as an item: 0 after a message. */
static int named_item(vcgen *g, const vf_node *id, int to, vcdescs *D, vcinititem *it)
{
    vcsym *s = vc_lookup(g, id->text);
    if (!s) {
        vc_error(g, id, VC_E_UNKNOWN_IDENT, id->text);
        return 0;
    }
    if (s->type == VT_ERR)
        return 0;
    if (s->kind == SK_CONST) {
        if (!to) {
            vc_error(g, id, VC_E_READONLY, id->text);
            return 0;
        }
        vc_pushsym(g, s);
        it->slot = vc_newslot(g, id);
        vc_popslot(g, s->type, it->slot);
        it->how = IR_SLOTADDR;
        it->type = item_word(s->type);
        return 1;
    }
    if (!is_var(s) || !item_type_ok(s->type)) {
        vc_error(g, id, VC_E_INIT_ITEM, id->text);
        return 0;
    }
    if (!to && s->readonly) {
        vc_error(g, id, VC_E_READONLY, id->text);
        return 0;
    }
    it->sym = s;
    it->how = vc_isref(s->type) && s->type != VT_STR ? IR_SYMREF : IR_SYMADDR;
    return typed_item(g, id, D, s->type, it);
}

/* `r.f' (`r.f.g' ...): the record r with a description selecting that one
 * field (through the nested records); its start in the words, -1 on
 * failure. */
static int chain_desc(vcgen *g, vcdescs *D, const std::vector<const vf_node *> &path, size_t i,
                      int rt)
{
    const vf_node *at = path[i];
    const vctypeslot *slot = record_slot(g, rt);
    if (!slot) {
        vc_error(g, path[i - 1], VC_E_VALUE_TYPE, "record");
        return -1;
    }
    int k = -1;
    for (size_t j = 0; j < slot->fields.size() && k < 0; j++)
        if (slot->fields[j].name == at->text)
            k = (int)j;
    if (k < 0) {
        vc_error(g, at, VC_E_NO_FIELD, vc_usertypename(rt), at->text);
        return -1;
    }
    int start = (int)D->words.size();
    D->words.push_back(1);
    D->words.push_back(0);
    int fc = (int)(slot->fields[(size_t)k].word & 0xFFF);
    if (i + 1 == path.size()) {
        if (fc >= VT_MPVAR && fc < 10) {
            vc_error(g, at, VC_E_INIT_ITEM, at->text);
            return -1;
        }
        return field_word(g, at, D, rt, k, start + 1, 0) ? start : -1;
    }
    int nested = chain_desc(g, D, path, i + 1, fc);
    if (nested < 0 || !fits(g, at, nested - (start + 1)))
        return -1;
    D->words[(size_t)start + 1] =
        (int32_t)((uint32_t)fc | (uint32_t)k << FIELD_SHIFT | desc_bits(nested - (start + 1)));
    return start;
}

static int field_item(vcgen *g, const vf_node *f, int to, vcdescs *D, vcinititem *it)
{
    std::vector<const vf_node *> path;
    const vf_node *base = f;
    for (; base && base->kind == N_FIELD; base = kid(base, 0))
        path.insert(path.begin(), base);
    if (!base || base->kind != N_IDENT)
        return 0;
    it->name = base->text;
    for (const vf_node *p : path)
        it->name += std::string(".") + p->text;
    path.insert(path.begin(), base);
    if (!named_item(g, base, to, nullptr, it))
        return 0;
    if (!record_slot(g, it->sym ? it->sym->type : VT_NONE)) {
        vc_error(g, base, VC_E_VALUE_TYPE, "record");
        return 0;
    }
    it->type = item_word(it->sym->type);
    return item_desc(g, f, D, chain_desc(g, D, path, 1, it->sym->type), &it->type);
}

/* `evaluation of e' for a record, a module object or an array (a field,
 * an entry, a function's result): the object into a temporary, written
 * with its description like a variable of its type; a new object (a
 * function's result) is released after the call. */
static int object_eval(vcgen *g, const vf_node *e, int t, vcdescs *D, vcinititem *it)
{
    if (vc_isarr(t) && vc_islinobj(vc_elemtype(t))) {
        vc_error(g, e, VC_E_UNSUPPORTED, "Values of this type in initialisations blocks");
        return 0;
    }
    int isnew = vc_isuser(t) && vc_objisnew(g, e);
    if (vc_expr(g, e) == VT_ERR)
        return 0;
    it->slot = vc_newslot(g, e);
    vc_popslot(g, t, it->slot);
    it->how = IR_SLOTREF;
    it->objnew = isnew ? t : 0;
    return typed_item(g, e, D, t, it);
}

/* `evaluation of e': the value computed now into a temporary. */
static int eval_item(vcgen *g, const vf_node *ev, int to, vcdescs *D, vcinititem *it)
{
    const vf_node *e = kid(ev, 0);
    if (!to) {
        vc_error(g, ev, VC_E_INIT_EVAL);
        return 0;
    }
    if (!e)
        return 0;
    if (e->kind == N_IDENT) {
        /* a variable or constant of the model is passed as a name; any
         * other name (a function called without arguments, a module's
         * constant) is an expression like the others */
        const vcsym *s = vc_lookup(g, e->text);
        if (s && s->kind != SK_SUBR)
            return named_item(g, e, 1, D, it);
    }
    if (const vcsym *a = vc_solarray_of(g, e)) {
        /* getsol(x) of an array: an array of the entries' values */
        it->slot = vc_solarray(g, a, e);
        it->how = IR_SLOTREF;
        it->release = BI_ARRDEL;
        it->type = item_word(VT_ARRAYOF(VT_REAL));
        return 1;
    }
    int t = vc_typeof(g, e);
    if (t == VT_ERR) {
        vc_expr(g, e); /* reports the error */
        return 0;
    }
    if (vc_iscoll(t)) {
        if (vc_collhold(g, e, t, &it->hold) == VT_ERR)
            return 0;
        it->how = IR_HOLD;
        it->type = item_word(it->hold.type);
        return 1;
    }
    if (vc_isuser(t) || vc_isarr(t))
        return object_eval(g, e, t, D, it);
    if (!is_basic(t)) {
        if (t == VT_NONE)
            vc_expr(g, e); /* a procedure: reported as used for a value */
        else
            vc_error(g, e, VC_E_UNSUPPORTED, "Values of this type in initialisations blocks");
        return 0;
    }
    if (vc_expr(g, e) == VT_ERR)
        return 0;
    it->slot = vc_newslot(g, e);
    vc_popslot(g, t, it->slot);
    it->how = IR_SLOTADDR;
    it->type = item_word(t);
    return 1;
}

/* `[a, b, ...] as "label"': the arrays as one table, handed over as a
 * list without element type whose elements are the arrays. */
static int table_item(vcgen *g, const vf_node *names, vcinititem *it)
{
    std::vector<const vcsym *> arrs;
    int ok = 1;
    for (int k = 0; k < names->nkids; k++) {
        const vf_node *id = names->kids[k];
        const vcsym *s = vc_lookup(g, id->text);
        if (!s) {
            vc_error(g, id, VC_E_UNKNOWN_IDENT, id->text);
            ok = 0;
        } else if (s->type == VT_ERR) {
            ok = 0;
        } else if (!is_var(s) || !vc_isarr(s->type) || !is_basic(vc_elemtype(s->type))) {
            vc_error(g, id, VC_E_INIT_TABLE, id->text);
            ok = 0;
        } else if (!arrs.empty() && s->dims != arrs[0]->dims) {
            vc_error(g, id, VC_E_INIT_TABLEDIMS, id->text, arrs[0]->name.c_str());
            ok = 0;
        } else {
            arrs.push_back(s);
        }
    }
    if (!ok)
        return 0;
    /* constructor operands from the bottom: each array below its type
     * word, the first array on top; no table; the count; type word 0 */
    for (size_t k = arrs.size(); k-- > 0;) {
        vc_pushsym(g, arrs[k]);
        vc_opimm(g, VLOP_PUSHI, (int32_t)item_word(arrs[k]->type));
    }
    vc_opimm(g, VLOP_PUSHI, 0);
    vc_opimm(g, VLOP_PUSHI, (int32_t)arrs.size());
    vc_opimm(g, VLOP_PUSHI, 0);
    vc_op(g, VLOP_BUILTIN, BI_LNEW);
    it->slot = vc_newslot(g, names);
    vc_op(g, VLOP_POPLR, it->slot);
    it->how = IR_SLOTREF;
    it->release = BI_LDEL;
    it->type = TW_LIST;
    return 1;
}

static int prepare_item(vcgen *g, const vf_node *item, int to, vcdescs *D, vcinititem *it)
{
    const vf_node *target = kid(item, 0);
    it->label = kid(item, 1);
    if (!target)
        return 0;
    switch (target->kind) {
    case N_IDENT:
        it->name = target->text;
        return named_item(g, target, to, D, it);
    case N_FIELD: return field_item(g, target, to, D, it);
    case N_EVAL: return eval_item(g, target, to, D, it);
    case N_NAMES: return table_item(g, target, it);
    default:
        vc_error(g, target, VC_E_UNSUPPORTED, "This item of an initialisations block");
        return 0;
    }
}

/* ---- Pushing and the call ------------------------------------------------------- */

static void push_ref(vcgen *g, const vcinititem *it)
{
    const vcsym *s = it->sym;
    switch (it->how) {
    case IR_SYMADDR:
        if (s->kind == SK_GLOBAL)
            vc_opref(g, VLOP_PUSHR, s->gref);
        else
            vc_op(g, VLOP_LOCADDR, s->slot);
        break;
    case IR_SYMREF: vc_pushsym(g, s); break;
    case IR_SLOTADDR: vc_op(g, VLOP_LOCADDR, it->slot); break;
    case IR_SLOTREF: vc_op(g, VLOP_PUSHLR, it->slot); break;
    default: vc_collpush(g, &it->hold); break;
    }
}

/* The label: a constant text as a reference, anything else computed. */
static int push_label(vcgen *g, const vcinititem *it)
{
    if (!it->label) {
        vc_pushstr(g, it->name.c_str());
        return 1;
    }
    vcconst c;
    if (vc_fold(g, it->label, &c) && c.type == VT_STR) {
        vc_pushstr(g, c.s.c_str());
        return 1;
    }
    return vc_exprto(g, it->label, VT_STR) != VT_ERR;
}

static void release_item(vcgen *g, const vcinititem *it)
{
    if (it->how == IR_HOLD) {
        vc_collfree(g, &it->hold);
    } else if (it->release) {
        vc_op(g, VLOP_PUSHLR, it->slot);
        vc_op(g, VLOP_BUILTIN, it->release);
    } else if (it->objnew) {
        vc_op(g, VLOP_PUSHLR, it->slot);
        vc_objrelease_top(g, it->objnew);
    }
}

/* The file name: a constant text as a reference (null for the current
 * stream), else computed into a slot now so that it is evaluated first. */
static int file_name(vcgen *g, const vf_node *f, std::string *constant, int *slot)
{
    vcconst c;
    *slot = -1;
    if (vc_fold(g, f, &c) && c.type == VT_STR) {
        *constant = c.s;
        return 1;
    }
    if (vc_exprto(g, f, VT_STR) == VT_ERR)
        return 0;
    *slot = vc_newslot(g, f);
    vc_popslot(g, VT_STR, *slot);
    return 1;
}

void vc_inits(vcgen *g, const vf_node *s)
{
    int to = strcmp(s->text, "to") == 0;
    int n = s->nkids - 1;
    if (n < 1)
        return; /* an empty block reads and writes nothing */
    if (n > INIT_MAXITEMS) {
        vc_error(g, s, VC_E_INIT_MANY, INIT_MAXITEMS);
        return;
    }
    int mark = vc_slotmark(g);
    std::string fname;
    int fslot;
    int ok = file_name(g, kid(s, 0), &fname, &fslot);
    std::vector<vcinititem> items((size_t)n);
    vcdescs D;
    D.n = n;
    for (int k = 0; k < n; k++)
        ok &= prepare_item(g, s->kids[k + 1], to, &D, &items[(size_t)k]);
    int m = (int)D.words.size();
    if (ok) {
        /* description word 0 nearest to the first item */
        for (int j = m; j-- > 0;)
            vc_opimm(g, VLOP_PUSHI, D.words[(size_t)j]);
        for (const vcinititem &it : items) {
            push_ref(g, &it);
            ok &= push_label(g, &it);
            vc_opimm(g, VLOP_PUSHI, (int32_t)it.type);
        }
        if (fslot >= 0)
            vc_pushslot(g, VT_STR, fslot);
        else
            vc_pushstr(g, fname.c_str());
        vc_opimm(g, VLOP_PUSHI, n | (to ? INIT_TO : 0) | m << 17);
        vc_op(g, VLOP_BUILTIN, BI_INIT);
    }
    for (const vcinititem &it : items)
        release_item(g, &it);
    vc_slotrelease(g, mark);
}
