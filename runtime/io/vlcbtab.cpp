/*
 * The callback data protocol: arrays and tables of arrays. An array is
 * read as a single value for its first entry or as a bracket of entries,
 * each an optional index tuple (control 3, one index value or control 0
 * per dimension, control 4) followed by a value; an entry without tuple
 * takes the next position of the index product. A table of arrays (a
 * list of arrays over the same index sets) is read row by row, a row
 * holding one value for the first array or a bracket of values in list
 * order. Index values missing from a dynamic index set are added to it.
 * Entries of records and module types are read by the value reader in
 * states of their own above the array's.
 *
 * Arrays are prepared for filling before the first entry and finished
 * after the last one, or with a failure status when the reading fails or
 * the item is abandoned.
 */
#include <string.h>

#include "vlarray.h"
#include "vlcb.h"
#include "vlmsg.h"

/* Sub-states: the first token; an entry or row (or the end) inside the
 * bracket; a tuple member; the closing parenthesis; an array entry's
 * value; a table row's value part; the values of a bracketed row. */
enum { ARR_FIRST = 0, ARR_ENTRY, ARR_MEMBER, ARR_CLOSEIDX, ARR_VALUE, LS_ROWVAL, LS_VALS };

static vlarray *state_array(const vlcbstate *s, int j)
{
    return (vlarray *)s->arrays[j];
}

/* Finishes the arrays of a state, the last one first, each given the
 * status the previous one left; once. The last result. */
static int arr_finish(vlcbctx *rc, vlcbstate *s, int status)
{
    for (int j = s->narr - 1; j >= 0; j--)
        status = vlarrfinalize(rc->ctx, state_array(s, j), status);
    s->narr = 0;
    return status;
}

/* The arrays are finished; the state leaves the stack. */
static int arr_done(vlcbctx *rc, int status)
{
    vlcbstate *s = rc->top;
    int r = arr_finish(rc, s, status);
    cb_popstate(rc);
    return r == 0 ? 0 : cb_fail(rc);
}

/* A failure inside the value (its state on top, perhaps already marked
 * failed by a value reader): the arrays are finished with status -1. */
static int arr_fail(vlcbctx *rc)
{
    if (rc->top && rc->top->narr > 0)
        arr_finish(rc, rc->top, -1);
    return cb_fail(rc);
}

static int arr_failmsg(vlcbctx *rc, int code, const char *text)
{
    if (text)
        vlerror(rc->ctx, code, text);
    else
        vlerror(rc->ctx, code);
    return arr_fail(rc);
}

void cb_abandon(vlcbctx *rc)
{
    while (rc->top) {
        if (rc->top->narr > 0)
            arr_finish(rc, rc->top, -1);
        cb_popstate(rc);
    }
}

/* The next position of the index product (the first one for the first
 * entry without tuple): 0, or -1 past the last (message 70). */
static int arr_advance(vlcbctx *rc, vlcbstate *s)
{
    int past = s->fresh ? TRNMgetfirstarrentry(s->arrays[0], s->tuple)
                        : TRNMgetnextarrentry(s->arrays[0], s->tuple);
    s->fresh = 0;
    return past ? arr_failmsg(rc, VLE_INDEX_RANGE, nullptr) : 0;
}

/* The value of array j's entry from the token t (already taken): control
 * 0 leaves the entry; any other token is read into the entry's place. An
 * entry of a type of the type table holds its object (a record, a module
 * object, ...), read from t on by the value reader, whose state may stay
 * above the array's until the value is complete. */
static int arr_value(vlcbctx *rc, vlcbstate *s, int j, const vlcbtoken *t)
{
    if (cb_isctrl(t, TRNM_CB_NONE))
        return 0;
    vlarray *a = state_array(s, j);
    void *place = vlgetarrref(rc->ctx, a, s->tuple);
    if (!place)
        return arr_fail(rc);
    if (arr_code(a) >= VLTY_FIRSTTYPE) {
        cb_untake(rc);
        return cb_readobject(rc, s->elemtype, vlrefget(place), s->types) < 0 ? arr_fail(rc) : 0;
    }
    if (cb_readscalar(rc, arr_code(a), t, place, 0) != 0)
        return arr_fail(rc);
    return 0;
}

/* Tuple member k from the token t: control 0 keeps it, else the index
 * value is found or added in index set k and its position taken. */
static int arr_member(vlcbctx *rc, vlcbstate *s, const vlcbtoken *t)
{
    vlarray *a = state_array(s, 0);
    if (!cb_isctrl(t, TRNM_CB_NONE)) {
        vlset *set = arr_set(a, s->member);
        vlcell c;
        memset(&c, 0, sizeof c);
        if (cb_readscalar(rc, VLTY_CODE(set->type), t, &c, 1) != 0)
            return arr_fail(rc);
        int pos = 0;
        if (vlsetaddelt(rc->ctx, set, &c, &pos) != 0)
            return arr_failmsg(rc, VLE_FIXED_SET, nullptr);
        s->tuple[s->member] = pos;
    }
    s->fresh = 0;
    if (++s->member == a->ndim)
        s->sub = ARR_CLOSEIDX;
    return 0;
}

/* An entry or row without tuple: the next position, then its value (the
 * first array's). */
static int arr_plain(vlcbctx *rc, vlcbstate *s, const vlcbtoken *t)
{
    if (arr_advance(rc, s) != 0 || arr_value(rc, s, 0, t) != 0)
        return -1;
    rc->nbread++;
    return 0;
}

/* One token inside the bracket. 0 go on, 1 the value is done, -1. */
static int arr_token(vlcbctx *rc, vlcbstate *s, const vlcbtoken *t)
{
    int table = s->kind == VLCB_ST_LISTTAB;
    switch (s->sub) {
    case ARR_ENTRY:
        if (cb_isctrl(t, TRNM_CB_CLOSE)) {
            rc->nbread--;
            return arr_done(rc, 0) == 0 ? 1 : -1;
        }
        if (cb_isctrl(t, TRNM_CB_OPENIDX)) {
            s->sub = ARR_MEMBER;
            s->member = 0;
            return 0;
        }
        if (table && cb_isctrl(t, TRNM_CB_OPEN)) {
            if (arr_advance(rc, s) != 0)
                return -1;
            s->sub = LS_VALS;
            s->col = 0;
            return 0;
        }
        return arr_plain(rc, s, t);
    case ARR_MEMBER:
        return arr_member(rc, s, t);
    case ARR_CLOSEIDX:
        if (!cb_isctrl(t, TRNM_CB_CLOSEIDX))
            return arr_failmsg(rc, VLE_READ_ERROR, vlrttext("`)' expected"));
        s->sub = table ? LS_ROWVAL : ARR_VALUE;
        return 0;
    case ARR_VALUE:
    case LS_ROWVAL:
        if (table && cb_isctrl(t, TRNM_CB_OPEN)) {
            s->sub = LS_VALS;
            s->col = 0;
            return 0;
        }
        if (arr_value(rc, s, 0, t) != 0)
            return -1;
        rc->nbread++;
        s->sub = ARR_ENTRY;
        return 0;
    case LS_VALS:
        if (cb_isctrl(t, TRNM_CB_CLOSE)) {
            rc->nbread++;
            s->sub = ARR_ENTRY;
            return 0;
        }
        if (s->col >= s->narr)
            return arr_failmsg(rc, VLE_READ_ERROR, vlrttext("`]' expected"));
        return arr_value(rc, s, s->col++, t);
    default:
        vlerror(rc->ctx, VLE_GENERAL, table ? "raedlstab" : "readtab", "substate?");
        return arr_fail(rc);
    }
}

/* Continue an array or a table of arrays: a single value for the first
 * entry, or control 1, entries or rows, and control 2. */
int cb_readtab(vlcbctx *rc)
{
    vlcbstate *s = rc->top;
    if (s->ready) /* the single value, read through a state of its own */
        return arr_done(rc, 0);
    for (vlcbtoken *t; (t = cb_peek(rc)) != nullptr;) {
        cb_take(rc);
        if (s->sub == ARR_FIRST) {
            if (cb_isctrl(t, TRNM_CB_OPEN)) {
                s->sub = ARR_ENTRY;
                continue;
            }
            if (!cb_isctrl(t, TRNM_CB_NONE) &&
                (arr_advance(rc, s) != 0 || arr_value(rc, s, 0, t) != 0))
                return -1;
            if (rc->top != s) {
                s->ready = 1;
                return 0;
            }
            return arr_done(rc, 0);
        }
        int r = arr_token(rc, s, t);
        if (r != 0)
            return r < 0 ? -1 : 0;
        if (rc->top != s)
            return 0; /* an entry's value goes on in its own state */
    }
    return 1;
}

/* Arrays read here: values of codes 1 to 4 or of the type table (objects
 * of records, module types, ...; objects only when alone) over index sets
 * of codes 1 to 3; 0, or -1 after the message of reader. */
static int check_array(vlcbctx *rc, const vlarray *a, const char *reader, int alone)
{
    uint32_t code = arr_code(a);
    if ((code < VLTY_INT || code > VLTY_BOOL) && (code < VLTY_FIRSTTYPE || !alone))
        return cb_unbuilt(rc, reader);
    for (int k = 0; k < a->ndim; k++) {
        uint32_t ic = VLTY_CODE(arr_set(a, k)->type);
        if (ic < VLTY_INT || ic > VLTY_STRING)
            return cb_unbuilt(rc, reader);
    }
    return 0;
}

/* The state of a value held in n arrays (the tuple of the first one),
 * each prepared for filling; null after a failure (arrays prepared so far
 * finished again). */
static vlcbstate *push_arrays(vlcbctx *rc, int kind, void **arrays, int n)
{
    for (int j = 0; j < n; j++)
        if (vlarrsetaccess(rc->ctx, arrays[j]) != 0) {
            while (j-- > 0)
                vlarrfinalize(rc->ctx, arrays[j], -1);
            cb_fail(rc);
            return nullptr;
        }
    vlcbstate *s = cb_pushstate(rc, kind);
    s->arrays = arrays;
    s->narr = n;
    s->fresh = 1;
    vlarray *a = (vlarray *)arrays[0];
    s->tuple = (int32_t *)vlallocmem(&rc->mem, (uint32_t)a->ndim * sizeof(int32_t), 1);
    TRNMgetfirstarrentry(a, s->tuple);
    return s;
}

int cb_readtab_begin(vlcbctx *rc, uint32_t t, void *obj, const int32_t *types)
{
    vlarray *a = (vlarray *)obj;
    if (!a || arr_code(a) != VLTY_CODE(t)) {
        vlerror(rc->ctx, VLE_GENERAL_TYPE, "readtab");
        return cb_fail(rc);
    }
    if (check_array(rc, a, "readtab", 1) != 0)
        return -1;
    void **arrays = (void **)vlallocmem(&rc->mem, sizeof(void *), 0);
    arrays[0] = a;
    vlcbstate *s = push_arrays(rc, VLCB_ST_ARRAY, arrays, 1);
    if (!s)
        return -1;
    /* an entry's value: the element code with the array's description */
    s->elemtype = (t & 0xFFFE0FFFu) | 0x1000u;
    s->types = types;
    return cb_peek(rc) ? cb_readtab(rc) : 1;
}

/* A table of arrays: a list whose elements are arrays of the same index
 * sets, filled row by row. */
int cb_readlstab_begin(vlcbctx *rc, void *obj)
{
    vllist *l = (vllist *)obj;
    int n = l ? (int)l->length : 0;
    if (n < 1) {
        vlerror(rc->ctx, VLE_GENERAL_TYPE, "readlstab");
        return cb_fail(rc);
    }
    void **arrays = (void **)vlallocmem(&rc->mem, (uint32_t)n * sizeof(void *), 0);
    int j = 0;
    for (const vllistnode *nd = l->first; nd; nd = nd->next, j++) {
        uint32_t et = list_elemtype(l, nd);
        vlarray *a = (vlarray *)nd->value.p;
        if (VLTY_STRUCT(et) != VLTY_ARRAY || !a || arr_code(a) >= VLTY_FIRSTTYPE ||
            (j > 0 && a->ndim != ((vlarray *)arrays[0])->ndim)) {
            vlerror(rc->ctx, VLE_GENERAL_TYPE, "readlstab");
            return cb_fail(rc);
        }
        if (check_array(rc, a, "readlstab", 0) != 0)
            return -1;
        arrays[j] = a;
    }
    if (!push_arrays(rc, VLCB_ST_LISTTAB, arrays, n))
        return -1;
    return cb_peek(rc) ? cb_readtab(rc) : 1;
}

