/*
 * `jsonparse`: reads the JSON text of the current input stream with the
 * module's JSON reader and calls a function of the model for each event
 * (start and end of an object or array, each scalar), without building a
 * document. The functions are named in an array indexed by the event
 * code and found before any input is read; a function that returns a
 * nonzero integer stops the parse, and that value becomes the result.
 */
#include <stdio.h>
#include <string.h>

#include "vlxml_jsonread.h"

enum { EV_OPEN_OBJ, EV_CLOSE_OBJ, EV_OPEN_ARR, EV_CLOSE_ARR, EV_TEXT, EV_NUM, EV_BOOL, EV_NULL,
       EV_COUNT };
enum { ROUTE_SKIP, ROUTE_TEXT, ROUTE_NUM, ROUTE_BOOL, ROUTE_NULL };

static const char *const event_sig[EV_COUNT] = {
    "|text|", "", "|text|", "", "|text|i|text|", "|text|r", "|text|b", "|text|",
};
static const int event_npar[EV_COUNT] = {2, 1, 2, 1, 4, 3, 3, 2};

typedef struct jsonparsestate {
    TRNMcontext *ctx;
    xmlctx *xc;
    TRNMcell extra;
    TRNMproc fcts[EV_COUNT];
    int route[4]; /* by JSON kind */
    int stop;
} jsonparsestate;

/* ---- Calls ------------------------------------------------------------------------------ */

/* Calls the event's function with the extra value and the arguments in
 * order, then releases the texts; nonzero stops the parse. */
static int call(jsonparsestate *s, int ev, TRNMcell *args, int nargs, void **texts, int ntexts)
{
    TRNMcell cells[8];
    memset(cells, 0, sizeof cells);
    cells[0] = s->extra;
    for (int k = 0; k < nargs; k++)
        cells[1 + k] = args[k];
    int status = vlxml_ni->vlcallproc(s->ctx, s->fcts[ev], cells);
    for (int k = 0; k < ntexts; k++)
        txt_drop(s->ctx, s->xc, texts[k]);
    int result = cells[0].i;
    if (status != 0 || result != 0) {
        s->stop = result != 0 ? result : 1;
        return 1;
    }
    return 0;
}

/* A new text of the bytes, or of nothing for a null name (*t stays null);
 * 1 when it cannot be made. */
static int make_text(jsonparsestate *s, const char *p, int n, void **t)
{
    *t = nullptr;
    if (!p)
        return 0;
    *t = txt_newfrom(s->ctx, s->xc, p, n);
    if (!*t) {
        xml_nomem(s->ctx);
        return 1;
    }
    return 0;
}

static int on_open(jsonparsestate *s, int ev, const char *name, int namelen)
{
    if (!s->fcts[ev])
        return 0;
    void *t;
    if (make_text(s, name, namelen, &t))
        return 1;
    TRNMcell arg;
    arg.p = t;
    return call(s, ev, &arg, 1, &t, 1);
}

static int on_open_object(void *u, const char *name, int namelen)
{
    return on_open((jsonparsestate *)u, EV_OPEN_OBJ, name, namelen);
}

static int on_open_array(void *u, const char *name, int namelen)
{
    return on_open((jsonparsestate *)u, EV_OPEN_ARR, name, namelen);
}

static int on_close_object(void *u)
{
    jsonparsestate *s = (jsonparsestate *)u;
    return s->fcts[EV_CLOSE_OBJ] ? call(s, EV_CLOSE_OBJ, nullptr, 0, nullptr, 0) : 0;
}

static int on_close_array(void *u)
{
    jsonparsestate *s = (jsonparsestate *)u;
    return s->fcts[EV_CLOSE_ARR] ? call(s, EV_CLOSE_ARR, nullptr, 0, nullptr, 0) : 0;
}

static int on_value(void *u, const char *name, int namelen, int kind, const char *text, int len)
{
    jsonparsestate *s = (jsonparsestate *)u;
    int route = s->route[kind];
    if (route == ROUTE_SKIP)
        return 0;
    void *texts[2] = {nullptr, nullptr};
    if (make_text(s, name, namelen, &texts[0]))
        return 1;
    TRNMcell args[3];
    memset(args, 0, sizeof args);
    args[0].p = texts[0];
    switch (route) {
    case ROUTE_TEXT:
        if (make_text(s, text, len, &texts[1])) {
            txt_drop(s->ctx, s->xc, texts[0]);
            return 1;
        }
        args[1].i = kind;
        args[2].p = texts[1];
        return call(s, EV_TEXT, args, 3, texts, 2);
    case ROUTE_NUM:
        args[1].r = vlxml_texttoreal_short(text);
        return call(s, EV_NUM, args, 2, texts, 1);
    case ROUTE_BOOL:
        args[1].i = text[0] == 't' ? TRNM_TRUE : 0;
        return call(s, EV_BOOL, args, 2, texts, 1);
    default:
        return call(s, EV_NULL, args, 1, texts, 1);
    }
}

static const jsonreader_callbacks PARSE_CALLBACKS = {on_value, on_open_object, on_close_object,
                                                     on_open_array, on_close_array};

/* ---- Setting up ------------------------------------------------------------------------- */

static int invalid(TRNMcontext *ctx)
{
    xml_msg(ctx, XMLMSG_INVALID_PARAMETER_FOR);
    return RC_ERR;
}

static void set_routes(jsonparsestate *s)
{
    int text = s->fcts[EV_TEXT] ? ROUTE_TEXT : ROUTE_SKIP;
    s->route[JSON_STRING] = text;
    s->route[JSON_NUMBER] = s->fcts[EV_NUM] ? ROUTE_NUM : text;
    s->route[JSON_BOOLEAN] = s->fcts[EV_BOOL] ? ROUTE_BOOL : text;
    s->route[JSON_NULL] = s->fcts[EV_NULL] ? ROUTE_NULL : text;
}

static int setup(jsonparsestate *s, TRNMarray fcts, TRNMlist extras)
{
    TRNMcontext *ctx = s->ctx;
    if (!extras || vlxml_ni->TRNMgetlistsize(extras) != 1)
        return invalid(ctx);
    int type = 0;
    TRNMcell value;
    memset(&value, 0, sizeof value);
    vlxml_ni->TRNMgetnextlistelt(extras, nullptr, &type, &value);
    char x[96];
    if (xml_extra_sig(ctx, type, x, sizeof x) != 0 || x[0] == '%')
        return invalid(ctx);
    s->extra = value;
    if (fcts && vlxml_ni->TRNMgetarrsize(fcts) >= 1) {
        for (int ev = 0; ev < EV_COUNT; ev++) {
            int idx = ev;
            TRNMcell v;
            memset(&v, 0, sizeof v);
            if (vlxml_ni->TRNMgetarrval(fcts, &idx, &v) != 0 || !v.s || !*v.s)
                continue;
            char want[128];
            snprintf(want, sizeof want, "%s%s", x, event_sig[ev]);
            if (xml_find_callback(ctx, v.s, want, event_npar[ev], &s->fcts[ev]))
                return RC_ERR;
        }
    }
    set_routes(s);
    return 0;
}

int fx_jsonparse(TRNMcontext *ctx, void *libctx)
{
    TRNMarray fcts = TRNM_POP_REF(ctx);
    TRNMlist extras = TRNM_POP_REF(ctx);
    jsonparsestate s;
    memset(&s, 0, sizeof s);
    s.ctx = ctx;
    s.xc = (xmlctx *)libctx;
    int rc = setup(&s, fcts, extras);
    if (rc)
        return rc;
    jsonreader r;
    jsonreader_init(&r, ctx, &PARSE_CALLBACKS, &s);
    int failed = jsonreader_parse(&r);
    int result = 0;
    if (failed) {
        if (s.stop > 0) {
            result = s.stop;
        } else {
            jsonreader_report(&r);
            result = s.stop < 0 ? s.stop : 1;
        }
    }
    jsonreader_done(&r);
    TRNM_PUSH_INT(ctx, result);
    return RC_OK;
}
