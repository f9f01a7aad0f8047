/*
 * The callback data protocol: the host's send functions and the pushdown
 * parser that turns the tokens of an "initialisations from" answer into
 * the item's value, with the structure rules of the text data format
 * (control tokens stand for its brackets and parentheses). Scalars,
 * records (their fields of any type, nested records included), sets and
 * lists are read here; arrays and tables of arrays in vlcbtab.cpp.
 *
 * Tokens are buffered and parsed 128 at a time (or at a flush). A value may
 * span any number of parses: whatever waits for more tokens is a state on
 * the read context's stack, resumed in the same sub-state by the next
 * parse. Each step returns 0 (progress), 1 (needs more tokens; the buffer
 * is used up) or -1 (failure; the top state is marked failed, and every
 * later send is refused).
 *
 * States, tokens and received strings live in the block's own memory
 * manager; a string is given back as soon as its value has been taken.
 */
#include <stddef.h>
#include <string.h>

#include "vlcb.h"
#include "vlmsg.h"
#include "vlbiserv.h"
#include "vlrecord.h"
#include "vltypes.h"

/* ---- The read context -------------------------------------------------- */

static uint32_t str_bytes(int32_t length)
{
    return (uint32_t)offsetof(vlcbstr, bytes) + (uint32_t)length + 1u;
}

void cb_ctxinit(vlcbctx *rc, TRNMcontext *ctx)
{
    memset(rc, 0, sizeof *rc);
    rc->ctx = ctx;
    vlinitmeman(&rc->mem, VLMEM_DEFBLKSIZE, VLMEM_RECYCLING_ALIGNED);
    rc->capacity = VLCB_CAPACITY;
    rc->tokens = (vlcbtoken *)vlallocmem(&rc->mem, VLCB_CAPACITY * sizeof(vlcbtoken), 1);
    rc->empty = (vlcbstr *)vlallocmem(&rc->mem, str_bytes(0), 1);
    uint32_t room;
    rc->mark = vlnextmemblk(&rc->mem, &room);
}

void cb_ctxclear(vlcbctx *rc)
{
    vlclearmeman(&rc->mem);
    rc->top = nullptr;
    rc->tokens = nullptr;
    rc->fill = rc->rpos = 0;
}

static void release_str(vlcbctx *rc, vlcbstr *s)
{
    if (s && s != rc->empty)
        vlrecyclemem(&rc->mem, s, str_bytes(s->length));
}

/* ---- The state stack ------------------------------------------------------- */

vlcbstate *cb_pushstate(vlcbctx *rc, int kind)
{
    vlcbstate *s = (vlcbstate *)vlallocmem(&rc->mem, sizeof(vlcbstate), 1);
    s->kind = kind;
    s->below = rc->top;
    rc->top = s;
    return s;
}

void cb_popstate(vlcbctx *rc)
{
    vlcbstate *s = rc->top;
    rc->top = s->below;
    vlrecyclemem(&rc->mem, s, sizeof(vlcbstate));
}

/* The reading has failed: the top state (or a new one) says so. */
int cb_fail(vlcbctx *rc)
{
    if (!rc->top)
        cb_pushstate(rc, VLCB_ST_FAILED);
    rc->top->kind = VLCB_ST_FAILED;
    return -1;
}

static int fail_msg(vlcbctx *rc, int code, const char *text)
{
    vlerror(rc->ctx, code, text);
    return cb_fail(rc);
}

int cb_unbuilt(vlcbctx *rc, const char *reader)
{
    vlerror(rc->ctx, VLE_GENERAL, reader, "not implemented");
    return cb_fail(rc);
}

vlcbtoken *cb_peek(vlcbctx *rc)
{
    return rc->rpos < rc->fill ? &rc->tokens[rc->rpos] : nullptr;
}

vlcbtoken *cb_take(vlcbctx *rc)
{
    return &rc->tokens[rc->rpos++];
}

void cb_untake(vlcbctx *rc)
{
    if (rc->rpos > 0)
        rc->rpos--;
}

int cb_isctrl(const vlcbtoken *t, int code)
{
    return t && t->kind == VLCB_TOK_CTRL && t->v.i == code;
}

/* ---- Scalars ------------------------------------------------------------------ */

static int read_int(vlcbctx *rc, const vlcbtoken *t, void *target)
{
    if (t->kind == VLCB_TOK_INT) {
        *(int32_t *)target = t->v.i;
        return 0;
    }
    *(int32_t *)target = 0;
    return fail_msg(rc, VLE_READ_ERROR, vlrttext("integer expected"));
}

static int read_real(vlcbctx *rc, const vlcbtoken *t, void *target)
{
    double v = 0.0;
    if (t->kind == VLCB_TOK_INT)
        v = t->v.i;
    else if (t->kind == VLCB_TOK_REAL)
        v = t->v.r;
    memcpy(target, &v, sizeof v);
    if (t->kind == VLCB_TOK_INT || t->kind == VLCB_TOK_REAL)
        return 0;
    return fail_msg(rc, VLE_READ_ERROR, vlrttext("number expected"));
}

static int read_string(vlcbctx *rc, const vlcbtoken *t, void *target)
{
    if (t->kind != VLCB_TOK_STRING)
        return fail_msg(rc, VLE_READ_ERROR, vlrttext("string expected"));
    vlcbstr *s = (vlcbstr *)t->v.p;
    if (!rc->ctx || !rc->ctx->model) {
        release_str(rc, s);
        vlerror(rc->ctx, VLE_GENERAL, "read", "no run context");
        return cb_fail(rc);
    }
    /* a 4-byte slot (a variable, a field, an entry) or a zeroed cell */
    vlrefput(target, vldictstring(rc->ctx, s->bytes, s->length));
    release_str(rc, s);
    return 0;
}

static void store_bool(void *target, int wordbool, int32_t v)
{
    if (wordbool)
        *(int32_t *)target = v;
    else
        *(unsigned char *)target = v != 0;
}

/* A boolean: an integer (kept as it is in a word, else 0 or 1), a real
 * (true unless 0.0; a NaN is true) or the text "true"/"TRUE". */
static int read_bool(vlcbctx *rc, const vlcbtoken *t, void *target, int wordbool)
{
    switch (t->kind) {
    case VLCB_TOK_INT:
        store_bool(target, wordbool, t->v.i);
        return 0;
    case VLCB_TOK_REAL:
        store_bool(target, wordbool, !(t->v.r == 0.0));
        return 0;
    case VLCB_TOK_STRING: {
        vlcbstr *s = (vlcbstr *)t->v.p;
        store_bool(target, wordbool,
                   strcmp(s->bytes, "true") == 0 || strcmp(s->bytes, "TRUE") == 0);
        release_str(rc, s);
        return 0;
    }
    default:
        store_bool(target, wordbool, 0);
        return fail_msg(rc, VLE_READ_ERROR, vlrttext("Boolean expected"));
    }
}

/* The value of a scalar of code 1 to 4 from the token t (already taken). */
int cb_readscalar(vlcbctx *rc, uint32_t code, const vlcbtoken *t, void *target,
                       int wordbool)
{
    switch (code) {
    case VLTY_INT:
        return read_int(rc, t, target);
    case VLTY_REAL:
        return read_real(rc, t, target);
    case VLTY_STRING:
        return read_string(rc, t, target);
    case VLTY_BOOL:
        return read_bool(rc, t, target, wordbool);
    default:
        vlerror(rc->ctx, VLE_GENERAL_TYPE, "read");
        return cb_fail(rc);
    }
}

/* ---- Types of the model's type table ------------------------------------------- */

static vltypeentry *type_entry(vlcbctx *rc, uint32_t code)
{
    TRNMmodel *m = rc->ctx ? rc->ctx->model : nullptr;
    if (!m || !m->typetable || code < VLTY_FIRSTTYPE ||
        code - VLTY_FIRSTTYPE >= (uint32_t)m->nbtypes)
        return nullptr;
    return (vltypeentry *)m->typetable + (code - VLTY_FIRSTTYPE);
}

static int read_value(vlcbctx *rc, uint32_t t, void *target, const int32_t *types,
                      int wordbool, int depth);
static int readrec_begin(vlcbctx *rc, uint32_t t, void *rec, const int32_t *types);

/* A module type's value from the string token t (already taken): its
 * from-text operation fills the target object. */
static int modtype_value(vlcbctx *rc, const vltypeentry *e, uint32_t code,
                         const vlcbtoken *t, void *target)
{
    if (t->kind != VLCB_TOK_STRING)
        return fail_msg(rc, VLE_READ_ERROR, vlrttext("string expected"));
    vlcbstr *s = (vlcbstr *)t->v.p;
    int r = -1;
    if (e->fromstr && target) {
        void *libctx = e->ctxref ? *e->ctxref : nullptr;
        r = ((TRNMtypfromstr)e->fromstr)(rc->ctx, libctx, target, s->bytes,
                                         (int)(code - VLTY_FIRSTTYPE), nullptr);
    } else {
        vlerror(rc->ctx, VLE_GENERAL_TYPE, "read");
    }
    release_str(rc, s);
    return r == 0 ? 0 : cb_fail(rc);
}

/* A scalar of code 10 and above: an alias is read as the type it stands
 * for; records and module types by their own rules. */
static int read_typed(vlcbctx *rc, uint32_t t, void *target, const int32_t *types,
                      int wordbool, int depth)
{
    uint32_t code = VLTY_CODE(t);
    const vltypeentry *e = type_entry(rc, code);
    if (!e || depth > 16) {
        vlerror(rc->ctx, VLE_GENERAL_TYPE, "read");
        return cb_fail(rc);
    }
    uint32_t def = e->typeword;
    if (def != 0 && VLTY_STRUCT(def) == VLTY_RECORD)
        return readrec_begin(rc, t, target, types);
    if (def != 0)
        return read_value(rc, (t & 0xFFC00000u) | (def & 0x1FFFFu), target, types,
                          wordbool, depth + 1);
    return modtype_value(rc, e, code, cb_take(rc), target);
}

/* ---- Records ------------------------------------------------------------------------------ */

/* The description that bits 22 to 31 of t (a signed word offset) locate
 * from base: {k, field words...}. */
static const int32_t *record_desc(uint32_t t, const int32_t *base)
{
    int32_t d = (int32_t)t >> 22;
    return base ? base + d : nullptr;
}

/* Field i (1..k) of the record from the token t (already taken): control 0
 * leaves it, any other token is its value. A field of a type of the type
 * table (a nested record, a module object, a set, list or array) holds
 * its object, which is read from t on through the value reader: its
 * state may stay on the stack above the record's. 0 (the value read or
 * begun), -1 failure. */
static int rec_field(vlcbctx *rc, const vlcbstate *s, int i, const vlcbtoken *t)
{
    if (cb_isctrl(t, TRNM_CB_NONE))
        return 0;
    uint32_t fw = (uint32_t)s->types[i];
    uint32_t code = VLTY_CODE(fw), num = (fw >> 12) & 0x3FFu;
    void *place = vlgetfieldref(rc->ctx, (int)s->elemtype, s->target, (int)num);
    if (!place || (code < VLTY_FIRSTTYPE && (code < VLTY_INT || code > VLTY_BOOL))) {
        vlerror(rc->ctx, VLE_GENERAL_TYPE, "readrec");
        return cb_fail(rc);
    }
    if (code < VLTY_FIRSTTYPE)
        return cb_readscalar(rc, code, t, place, 0);
    void *obj = vlrefget(place); /* the field's 4-byte reference */
    if (!obj) {
        vlerror(rc->ctx, VLE_NULL_REF, "initialisations");
        return cb_fail(rc);
    }
    cb_untake(rc);
    /* the field word: its code and the offset of its own description */
    uint32_t ft = (fw & 0xFFC00FFFu) | 0x1000u;
    return read_value(rc, ft, obj, &s->types[i], 0, 1) < 0 ? -1 : 0;
}

/* Continue a record: a first token (control 1 opens the field sequence
 * when more than one field is selected, control 0 keeps the record, any
 * other token is the first field), then fields 1 to k and control 2. */
static int readrec(vlcbctx *rc)
{
    vlcbstate *s = rc->top;
    int k = s->types[0];
    for (vlcbtoken *t; (t = cb_peek(rc)) != nullptr;) {
        cb_take(rc);
        if (s->sub == 0) {
            if (cb_isctrl(t, TRNM_CB_OPEN) && k > 1) {
                s->sub = 1;
                continue;
            }
            /* the record's state leaves first: a field read through a
             * state of its own continues above what is below */
            vlcbstate self = *s;
            cb_popstate(rc);
            return cb_isctrl(t, TRNM_CB_NONE) || k < 1 ? 0 : rec_field(rc, &self, 1, t);
        }
        if (s->sub < 1 || s->sub > k + 1) {
            vlerror(rc->ctx, VLE_GENERAL, "readrec", "substate?");
            return cb_fail(rc);
        }
        if (cb_isctrl(t, TRNM_CB_CLOSE)) {
            cb_popstate(rc);
            return 0;
        }
        if (s->sub == k + 1)
            return fail_msg(rc, VLE_READ_ERROR, vlrttext("`]' expected"));
        int field = s->sub++;
        if (rec_field(rc, s, field, t) != 0)
            return -1;
        if (rc->top != s)
            return 0; /* the field's value goes on in its own state */
    }
    return 1;
}

static int readrec_begin(vlcbctx *rc, uint32_t t, void *rec, const int32_t *types)
{
    const int32_t *desc = record_desc(t, types);
    if (!rec || !desc || desc[0] < 0) {
        vlerror(rc->ctx, VLE_GENERAL_TYPE, "readrec");
        return cb_fail(rc);
    }
    vlcbstate *s = cb_pushstate(rc, VLCB_ST_RECORD);
    s->target = rec;
    s->elemtype = VLTY_CODE(t);
    s->types = desc;
    return cb_peek(rc) ? readrec(rc) : 1;
}

/* ---- Sets and lists ------------------------------------------------------------------ */

static const char *coll_name(const vlcbstate *s)
{
    return s->kind == VLCB_ST_SET ? "readset" : "readlist";
}

/* An element of a module type: a new object from the type's create
 * operation, read from the token, added, then released again by the
 * delete operation (the collection keeps its own reference). */
static int add_object(vlcbctx *rc, vlcbstate *s, const vlcbtoken *t)
{
    uint32_t code = VLTY_CODE(s->elemtype);
    const vltypeentry *e = type_entry(rc, code);
    if (!e || e->typeword != 0 || !e->create || !e->del)
        return cb_unbuilt(rc, coll_name(s));
    void *libctx = e->ctxref ? *e->ctxref : nullptr;
    int index = (int)(code - VLTY_FIRSTTYPE);
    void *obj = ((TRNMtypcreate)e->create)(rc->ctx, libctx, nullptr, index);
    if (!obj) {
        vlerror(rc->ctx, VLE_GENERAL_TYPE, coll_name(s));
        return cb_fail(rc);
    }
    int r = modtype_value(rc, e, code, t, obj);
    if (r == 0) {
        vlcell c;
        memset(&c, 0, sizeof c);
        c.p = obj;
        if (s->kind == VLCB_ST_SET ? vlsetaddelt(rc->ctx, s->target, &c, nullptr) != 0
                                   : vllistappend(rc->ctx, s->target, (int)s->elemtype, &c) != 0) {
            vlerror(rc->ctx, s->kind == VLCB_ST_SET ? VLE_FIXED_SET : VLE_GENERAL_TYPE,
                    "readlist");
            r = cb_fail(rc);
        }
    }
    ((TRNMtypdelete)e->del)(rc->ctx, libctx, obj, index);
    return r;
}

/* One element from the token t (already taken), added to the collection. */
static int add_element(vlcbctx *rc, vlcbstate *s, const vlcbtoken *t)
{
    if (VLTY_CODE(s->elemtype) >= VLTY_FIRSTTYPE)
        return add_object(rc, s, t);
    vlcell c;
    memset(&c, 0, sizeof c);
    if (cb_readscalar(rc, VLTY_CODE(s->elemtype), t, &c, 0) != 0)
        return -1;
    if (s->kind == VLCB_ST_SET) {
        if (vlsetaddelt(rc->ctx, s->target, &c, nullptr) != 0) {
            vlerror(rc->ctx, VLE_FIXED_SET);
            return cb_fail(rc);
        }
    } else if (vllistappend(rc->ctx, s->target, (int)s->elemtype, &c) != 0) {
        vlerror(rc->ctx, VLE_GENERAL_TYPE, "readlist");
        return cb_fail(rc);
    }
    return 0;
}

/* The end of a bracketed sequence: the count corrected (the item counts
 * one more), an automatically finalised set finalised. */
static int close_collection(vlcbctx *rc, vlcbstate *s)
{
    rc->nbread--;
    if (s->kind == VLCB_ST_SET && rc->ctx && (rc->ctx->flags & VLCTX_AUTOFINAL))
        vlfinalizeset(rc->ctx, s->target);
    cb_popstate(rc);
    return 0;
}

/* Continue a set or list: a single element, or control 1, elements
 * (control 0 skips a place) and control 2. */
static int cb_readcoll(vlcbctx *rc)
{
    vlcbstate *s = rc->top;
    for (vlcbtoken *t; (t = cb_peek(rc)) != nullptr;) {
        cb_take(rc);
        if (s->sub == 0) {
            if (cb_isctrl(t, TRNM_CB_OPEN)) {
                s->sub = 1;
                continue;
            }
            if (add_element(rc, s, t) != 0)
                return -1;
            cb_popstate(rc);
            return 0;
        }
        if (s->sub != 1) {
            vlerror(rc->ctx, VLE_GENERAL, coll_name(s), "substate?");
            return cb_fail(rc);
        }
        if (cb_isctrl(t, TRNM_CB_CLOSE))
            return close_collection(rc, s);
        if (cb_isctrl(t, TRNM_CB_NONE))
            continue;
        if (add_element(rc, s, t) != 0)
            return -1;
        rc->nbread++;
    }
    return 1;
}

static uint32_t object_code(uint32_t st, const void *obj)
{
    if (!obj)
        return 0xFFFFFFFFu;
    return VLTY_CODE(st == VLTY_SET ? ((const vlset *)obj)->type : ((const vllist *)obj)->type);
}

static int begin_collection(vlcbctx *rc, uint32_t t, void *obj)
{
    uint32_t st = VLTY_STRUCT(t), code = VLTY_CODE(t);
    const char *name = st == VLTY_SET ? "readset" : "readlist";
    if (st == VLTY_LIST && code == 0)
        return cb_readlstab_begin(rc, obj);
    if (object_code(st, obj) != code) {
        vlerror(rc->ctx, VLE_GENERAL_TYPE, name);
        return cb_fail(rc);
    }
    vlcbstate *s = cb_pushstate(rc, st == VLTY_SET ? VLCB_ST_SET : VLCB_ST_LIST);
    s->target = obj;
    s->elemtype = code;
    return cb_peek(rc) ? cb_readcoll(rc) : 1;
}

/* ---- One value --------------------------------------------------------------------------- */

static int read_value(vlcbctx *rc, uint32_t t, void *target, const int32_t *types,
                      int wordbool, int depth)
{
    uint32_t st = VLTY_STRUCT(t), code = VLTY_CODE(t);
    if (st == VLTY_ARRAY)
        return cb_readtab_begin(rc, t, target, types);
    if (st == VLTY_SET || st == VLTY_LIST)
        return begin_collection(rc, t, target);
    if (code < VLTY_FIRSTTYPE && (code < VLTY_INT || code > VLTY_BOOL)) {
        vlerror(rc->ctx, VLE_GENERAL_TYPE, "read");
        return cb_fail(rc);
    }
    if (!cb_peek(rc)) {
        vlcbstate *s = cb_pushstate(rc, VLCB_ST_SCALAR);
        s->type = t;
        s->target = target;
        s->types = types;
        s->wordbool = wordbool;
        return 1;
    }
    if (code >= VLTY_FIRSTTYPE)
        return read_typed(rc, t, target, types, wordbool, depth);
    return cb_readscalar(rc, code, cb_take(rc), target, wordbool);
}

static int cb_readvalue(vlcbctx *rc, uint32_t t, void *target, const int32_t *types,
                        int wordbool)
{
    return read_value(rc, t, target, types, wordbool, 0);
}

int cb_readobject(vlcbctx *rc, uint32_t t, void *obj, const int32_t *types)
{
    return read_value(rc, t, obj, types, 0, 1);
}

/* ---- The parse -------------------------------------------------------------------------- */

void cb_beginitem(vlcbctx *rc, uint32_t type, void *ref, const int32_t *types)
{
    vlcbstate *s = cb_pushstate(rc, VLCB_ST_ITEM);
    s->type = type;
    s->target = ref;
    s->types = types;
}

/* Item start: control 0 keeps the item's value; anything else starts it. */
static int step_item(vlcbctx *rc)
{
    vlcbstate s = *rc->top;
    cb_popstate(rc);
    if (cb_isctrl(cb_peek(rc), TRNM_CB_NONE)) {
        cb_take(rc);
        return 0;
    }
    return cb_readvalue(rc, s.type, s.target, s.types, 1);
}

static int step_scalar(vlcbctx *rc)
{
    vlcbstate s = *rc->top;
    cb_popstate(rc);
    return cb_readvalue(rc, s.type, s.target, s.types, s.wordbool);
}

static int parse_step(vlcbctx *rc)
{
    switch (rc->top->kind) {
    case VLCB_ST_ITEM:
        return step_item(rc);
    case VLCB_ST_SCALAR:
        return step_scalar(rc);
    case VLCB_ST_SET:
    case VLCB_ST_LIST:
        return cb_readcoll(rc);
    case VLCB_ST_RECORD:
        return readrec(rc);
    case VLCB_ST_ARRAY:
    case VLCB_ST_LISTTAB:
        return cb_readtab(rc);
    case VLCB_ST_FAILED:
        return -1;
    default:
        vlerror(rc->ctx, VLE_GENERAL_TYPE, "cbflush");
        return cb_fail(rc);
    }
}

int cbflush(vlcbctx *rc)
{
    int r = 0;
    while (r == 0 && rc->top && (rc->rpos < rc->fill || rc->top->ready))
        r = parse_step(rc);
    if (rc->top && rc->top->kind == VLCB_ST_FAILED)
        r = -1;
    int left = rc->rpos < rc->fill;
    for (int i = rc->rpos; i < rc->fill; i++)
        if (rc->tokens[i].kind == VLCB_TOK_STRING)
            release_str(rc, (vlcbstr *)rc->tokens[i].v.p);
    rc->consumed += (uint32_t)rc->rpos;
    rc->rpos = rc->fill = 0;
    if (r < 0)
        return -1;
    if (!rc->top) {
        vlfreemem(&rc->mem, rc->mark);
        return left ? 2 : 1;
    }
    return left ? -1 : 0;
}

/* ---- The send functions ------------------------------------------------------------------- */

/* 2 when no value is being read, -1 after a failure, else 0: a token may
 * be appended. */
static int send_refused(const vlcbctx *rc)
{
    if (!rc || !rc->tokens || !rc->top)
        return 2;
    return rc->top->kind == VLCB_ST_FAILED ? -1 : 0;
}

static int append(vlcbctx *rc, int kind, const vlcell &v, int flush)
{
    vlcbtoken *t = &rc->tokens[rc->fill++];
    t->kind = kind;
    t->pad = 0;
    t->v = v;
    if (rc->fill >= rc->capacity || flush)
        return cbflush(rc);
    return 0;
}

int TRNMcb_sendint(vlcbctx *rc, int value, int flush)
{
    int r = send_refused(rc);
    if (r)
        return r;
    vlcell v;
    memset(&v, 0, sizeof v);
    v.i = value;
    return append(rc, VLCB_TOK_INT, v, flush);
}

int TRNMcb_sendreal(vlcbctx *rc, double value, int flush)
{
    int r = send_refused(rc);
    if (r)
        return r;
    vlcell v;
    v.r = value;
    return append(rc, VLCB_TOK_REAL, v, flush);
}

int TRNMcb_sendstring(vlcbctx *rc, const char *text, int len, int flush)
{
    int r = send_refused(rc);
    if (r)
        return r;
    if (!text)
        len = 0;
    else if (len < 0)
        len = (int)strlen(text);
    vlcbstr *s = rc->empty;
    if (len > 0) {
        s = (vlcbstr *)vlallocmem(&rc->mem, str_bytes(len), 0);
        s->length = len;
        memcpy(s->bytes, text, (size_t)len);
        s->bytes[len] = 0;
    }
    vlcell v;
    memset(&v, 0, sizeof v);
    v.p = s;
    return append(rc, VLCB_TOK_STRING, v, flush);
}

int TRNMcb_sendctrl(vlcbctx *rc, int code, int flush)
{
    int r = send_refused(rc);
    if (r)
        return r;
    code &= 0xFF;
    if (code > VLCB_MAXCTRL)
        return cbflush(rc);
    vlcell v;
    memset(&v, 0, sizeof v);
    v.i = code;
    return append(rc, VLCB_TOK_CTRL, v, flush);
}
