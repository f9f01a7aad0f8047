/*
 * `xmlparse`: streams the XML document of the current input stream to
 * functions of the model, one call per parser event, without building a
 * document; `xmlattr` reads the attributes of the element being reported
 * by the start-element function. Character data is gathered and merged as
 * in loading; what is still pending at the end of the input is not
 * reported. Internal entities are not expanded (their references arrive
 * as data), so the replacement texts are checked as loading checks them:
 * a malformed one ends the parse with a plain parser's error.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlxml_build.h"

// These values index fcts, event_sig and event_npar, and the array the caller passes to xmlparse,
// so all four must keep the same order. EV_TXT to EV_DATA also serve as pending kinds and reach
// the model's function as its integer argument.
enum { EV_DECL, EV_TXT, EV_CDATA, EV_COM, EV_DATA, EV_PINST, EV_OPEN, EV_CLOSE, EV_COUNT };

// State of one xmlparse run, handed to each handler as Expat's user data.
typedef struct xmlparsestate {
    TRNMcontext *ctx;
    xmlctx *xc;
    XML_Parser parser;
    // Kind of the bytes gathered in buf, or PEND_NONE.
    int pend_kind;
    char *buf;
    int cap, len;
    TRNMcell extra;
    // A null entry means that the event is not reported.
    TRNMproc fcts[EV_COUNT];
    int option;
    // Nonzero once the run must end: a function's own result, or 1 for a failure. Handlers test it
    // before calling the model, because Expat may still deliver some events after XML_StopParser.
    int stop;
    xmlcheck *check;
} xmlparsestate;

/* ---- Finding the event functions ---------------------------------------------------------- */

static const char *const event_sig[EV_COUNT] = {
    "|text||text|i", "i|text|", "i|text|", "i|text|", "i|text|", "|text||text|", "|text|i", "",
};
// The counts include the extra value, which comes first in each call.
static const int event_npar[EV_COUNT] = {4, 3, 3, 3, 3, 3, 3, 1};

/* The signature letters of the extra value's type; 1 when the type cannot
 * be handed to event functions. */
int xml_extra_sig(TRNMcontext *ctx, int type, char *out, int size)
{
    // Indexed by type code, so code 2 gives "r"; the blank only fills position 0.
    static const char letters[] = " irsbvc";
    int code = type & 0xFFF;
    if ((type & 0xF000) > 0x1000) /* sets, arrays, lists, other structures */
        return 1;
    if (code >= 1 && code <= 6) {
        snprintf(out, (size_t)size, "%c", letters[code]);
        return 0;
    }
    uintptr_t name = 0;
    // A type with a name is written between bars, as "text" is in event_sig.
    if (vlxml_ni->vlgettypeprop(ctx, code, 0, &name) == 0 && name) {
        snprintf(out, (size_t)size, "|%s|", (const char *)name);
        return 0;
    }
    // An unnamed type is written as a percent sign and three hex digits: code 0x1A gives "%01a".
    // Code 0 is refused although the text is filled in.
    snprintf(out, (size_t)size, "%%%03x", code);
    return code < 1 ? 1 : 0;
}

// Looks for the overload of name that returns an integer and has exactly the wanted parameters.
// Returns 0 with *out set, or 1 after printing a message, in which case *out is untouched.
int xml_find_callback(TRNMcontext *ctx, const char *name, const char *want, int npar,
                      TRNMproc *out)
{
    TRNMproc proc = nullptr;
    int kind = vlxml_ni->vlfindident(ctx, name, &proc);
    if ((kind & 0xF000) != 0x5000 || !proc) {
        xml_msg(ctx, XMLMSG_FUNCTION_NOT_FOUND, name);
        return 1;
    }
    // Overloads are chained under one name, so the first procedure found need not be the one that
    // fits.
    for (TRNMproc p = proc; p; p = vlxml_ni->TRNMgetnextproc(p)) {
        const char *sig = nullptr;
        int nbpar = 0, type = 0;
        if (vlxml_ni->TRNMgetprocinfo(p, &sig, &nbpar, &type) != 0)
            continue;
        if ((type & 0xFFF) == TRNM_TYP_INT && nbpar == npar &&
            strcmp(sig ? sig : "", want) == 0) {
            *out = p;
            return 0;
        }
    }
    xml_msg(ctx, XMLMSG_FUNCTION_FUNCTION_INTEGER, name, want);
    return 1;
}

static int find_function(TRNMcontext *ctx, const char *name, int ev, const char *x,
                         TRNMproc *out)
{
    char want[128];
    // With an integer extra value "i", EV_OPEN asks for "i|text|i" with 3 parameters.
    snprintf(want, sizeof want, "%s%s", x, event_sig[ev]);
    return xml_find_callback(ctx, name, want, event_npar[ev], out);
}

/* ---- Calls ------------------------------------------------------------------------------ */

static void call(xmlparsestate *s, int ev, TRNMcell *args, int nargs, void **texts, int ntexts)
{
    // At most four cells carry arguments, the extra value and the three of EV_DECL; the rest stay
    // zero.
    TRNMcell cells[8];
    memset(cells, 0, sizeof cells);
    /* the arguments in order, the extra value first; the result comes
     * back in the first cell */
    cells[0] = s->extra;
    for (int k = 0; k < nargs; k++)
        cells[1 + k] = args[k];
    int status = vlxml_ni->vlcallproc(s->ctx, s->fcts[ev], cells);
    // The texts belong to this call and are released whether or not it succeeded, so callers must
    // not use them afterwards.
    for (int k = 0; k < ntexts; k++)
        txt_drop(s->ctx, s->xc, texts[k]);
    int result = cells[0].i;
    // A failed call whose result cell is 0 still has to stop the run, hence the 1. XML_FALSE makes
    // the stop final rather than a pause.
    if (status != 0 || result != 0) {
        XML_StopParser(s->parser, XML_FALSE);
        s->stop = result != 0 ? result : 1;
    }
}

// Makes a model text of n bytes, or an empty one when p is null. On failure it stops the parse and
// returns null, so callers only have to clean up and return.
static void *make_text(xmlparsestate *s, const char *p, int n)
{
    void *t = txt_newfrom(s->ctx, s->xc, p ? p : "", p ? n : 0);
    if (!t) {
        xml_nomem(s->ctx);
        XML_StopParser(s->parser, XML_FALSE);
        s->stop = 1;
    }
    return t;
}

static int is_ws(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reports the gathered bytes as one event and empties the buffer. Handlers of other events call it
// first, so that the model sees events in document order.
static void flush(xmlparsestate *s)
{
    int kind = s->pend_kind;
    s->pend_kind = PEND_NONE;
    if (kind == PEND_NONE || s->stop || !s->fcts[kind]) {
        s->len = 0;
        return;
    }
    const char *p = s->buf;
    int n = s->len;
    // Option 1 trims both ends of text and default data: "  a b\n" becomes "a b". CDATA sections
    // and comments keep their blanks.
    if (s->option == 1 && (kind == EV_TXT || kind == EV_DATA)) {
        while (n > 0 && is_ws(p[n - 1]))
            n--;
        while (n > 0 && is_ws(*p))
            p++, n--;
    }
    // Only the length is reset; p still points at the bytes in buf, which stay in place until the
    // text is made.
    s->len = 0;
    // Nothing is reported for empty content, including text that was all blanks before trimming.
    if (n <= 0)
        return;
    void *t = make_text(s, p, n);
    if (!t)
        return;
    TRNMcell args[2];
    args[0].i = kind;
    args[1].p = t;
    call(s, kind, args, 2, &t, 1);
}

// Expat may split one run of text over several calls, so pieces of the same kind are appended and
// a change of kind first reports what was pending.
static void gather(xmlparsestate *s, int kind, const char *p, int n)
{
    if (s->pend_kind != kind) {
        flush(s);
        s->pend_kind = kind;
    }
    if (xml_append(&s->buf, &s->cap, &s->len, p, n)) {
        xml_nomem(s->ctx);
        XML_StopParser(s->parser, XML_FALSE);
        s->stop = 1;
    }
}

/* ---- Handlers --------------------------------------------------------------------------- */

static void XMLCALL on_start(void *u, const XML_Char *name, const XML_Char **atts)
{
    xmlparsestate *s = (xmlparsestate *)u;
    xml_check_root(s->check);
    flush(s);
    if (!s->fcts[EV_OPEN] || s->stop)
        return;
    void *t = make_text(s, name, (int)strlen(name));
    if (!t)
        return;
    int n = 0;
    // Expat passes name and value alternately with a null at the end, so n counts pairs.
    while (atts[2 * n])
        n++;
    // The array belongs to Expat and is valid only during this handler. It is lent to xmlattr for
    // the length of the call and withdrawn right after, which is how xmlattr detects a call from
    // elsewhere.
    s->xc->curatts = (const char **)atts;
    s->xc->curnatts = n;
    TRNMcell args[2];
    args[0].p = t;
    args[1].i = n;
    call(s, EV_OPEN, args, 2, &t, 1);
    s->xc->curatts = nullptr;
    s->xc->curnatts = 0;
}

static void XMLCALL on_end(void *u, const XML_Char *)
{
    xmlparsestate *s = (xmlparsestate *)u;
    flush(s);
    // The stop test comes after the flush because the flushed text's function may itself have
    // ended the run.
    if (s->fcts[EV_CLOSE] && !s->stop)
        call(s, EV_CLOSE, nullptr, 0, nullptr, 0);
}

static void XMLCALL on_text(void *u, const XML_Char *p, int n)
{
    gather((xmlparsestate *)u, EV_TXT, p, n);
}

static void XMLCALL on_default(void *u, const XML_Char *p, int n)
{
    xmlparsestate *s = (xmlparsestate *)u;
    xml_check_markup(s->check, p, n);
    gather(s, EV_DATA, p, n);
}

static void XMLCALL on_comment(void *u, const XML_Char *p)
{
    gather((xmlparsestate *)u, EV_COM, p, (int)strlen(p));
}

static void XMLCALL on_cdata_start(void *u)
{
    xmlparsestate *s = (xmlparsestate *)u;
    flush(s);
    // The section's bytes arrive through on_text, so the kind is set to EV_TXT for gather to
    // append them without flushing.
    s->pend_kind = EV_TXT;
}

static void XMLCALL on_cdata_end(void *u)
{
    xmlparsestate *s = (xmlparsestate *)u;
    // Relabelling before the flush sends the bytes to the CDATA function untrimmed:
    // "a<![CDATA[b]]>c" yields text "a", CDATA "b" and then text "c".
    s->pend_kind = EV_CDATA;
    flush(s);
}

static void XMLCALL on_pi(void *u, const XML_Char *target, const XML_Char *data)
{
    xmlparsestate *s = (xmlparsestate *)u;
    flush(s);
    if (!s->fcts[EV_PINST] || s->stop)
        return;
    void *texts[2] = {make_text(s, target, (int)strlen(target)), nullptr};
    // The second text is made only if the first succeeded; a single test of texts[1] then covers
    // both failures.
    texts[1] = texts[0] ? make_text(s, data, data ? (int)strlen(data) : 0) : nullptr;
    if (!texts[1]) {
        txt_drop(s->ctx, s->xc, texts[0]);
        return;
    }
    TRNMcell args[2];
    args[0].p = texts[0];
    args[1].p = texts[1];
    call(s, EV_PINST, args, 2, texts, 2);
}

static void XMLCALL on_decl(void *u, const XML_Char *version, const XML_Char *encoding,
                            int standalone)
{
    xmlparsestate *s = (xmlparsestate *)u;
    flush(s);
    if (!s->fcts[EV_DECL] || s->stop)
        return;
    // A version or encoding absent from the declaration is passed as a null reference, not as an
    // empty text.
    void *texts[2] = {nullptr, nullptr};
    if (version && !(texts[0] = make_text(s, version, (int)strlen(version))))
        return;
    if (encoding && !(texts[1] = make_text(s, encoding, (int)strlen(encoding)))) {
        txt_drop(s->ctx, s->xc, texts[0]);
        return;
    }
    TRNMcell args[3];
    args[0].p = texts[0];
    args[1].p = texts[1];
    // Expat gives -1 when the declaration has no standalone part, 0 for "no" and 1 for "yes".
    args[2].i = standalone;
    call(s, EV_DECL, args, 3, texts, 2);
}

static int XMLCALL on_unknown(void *u, const XML_Char *name, XML_Encoding *info)
{
    xmlparsestate *s = (xmlparsestate *)u;
    int rc = xml_unknown_encoding(s->ctx, name, info);
    // With stop set, fx_xmlparse adds no Expat error of its own unless xml_feed returned 2.
    if (rc != XML_STATUS_OK && !s->stop)
        s->stop = 1;
    return rc;
}

/* ---- xmlparse ------------------------------------------------------------------------------ */

static int invalid(TRNMcontext *ctx)
{
    xml_msg(ctx, XMLMSG_INVALID_PARAMETER_FOR_XMLPARSE);
    return RC_ERR;
}

// Checks the extra value and resolves the event functions before any input is read. Returns 0, or
// an error code once a message has been printed.
static int setup(xmlparsestate *s, TRNMarray fcts, TRNMlist extras)
{
    TRNMcontext *ctx = s->ctx;
    // The extra value travels in a list, which carries its type along; exactly one element is
    // accepted.
    if (!extras || vlxml_ni->TRNMgetlistsize(extras) != 1)
        return invalid(ctx);
    int type = 0;
    TRNMcell value;
    memset(&value, 0, sizeof value);
    vlxml_ni->TRNMgetnextlistelt(extras, nullptr, &type, &value);
    char x[96];
    if (xml_extra_sig(ctx, type, x, sizeof x) != 0)
        return invalid(ctx);
    s->extra = value;
    // Without functions the document is still parsed, which only tests whether it is accepted.
    if (!fcts || vlxml_ni->TRNMgetarrsize(fcts) < 1)
        return 0;
    for (int ev = 0; ev < EV_COUNT; ev++) {
        int idx = ev;
        TRNMcell v;
        memset(&v, 0, sizeof v);
        // An unreadable or empty entry leaves that event unreported and is no error.
        if (vlxml_ni->TRNMgetarrval(fcts, &idx, &v) != 0 || !v.s || !*v.s)
            continue;
        if (find_function(ctx, v.s, ev, x, &s->fcts[ev]))
            return RC_ERR;
    }
    return 0;
}

int fx_xmlparse(TRNMcontext *ctx, void *libctx)
{
    TRNMarray fcts = TRNM_POP_REF(ctx);
    int option = TRNM_POP_INT(ctx);
    TRNMlist extras = TRNM_POP_REF(ctx);
    xmlparsestate s;
    memset(&s, 0, sizeof s);
    s.ctx = ctx;
    s.xc = (xmlctx *)libctx;
    s.option = option;
    s.pend_kind = PEND_NONE;
    // No parser or buffer exists yet, so returning here leaves nothing to free.
    int rc = setup(&s, fcts, extras);
    if (rc)
        return rc;
    s.parser = XML_ParserCreate(nullptr);
    if (!s.parser) {
        xml_msg(ctx, XMLMSG_FAILED_TO_INITIALISE);
        return RC_ERR;
    }
    XML_Parser p = s.parser;
    XML_SetUserData(p, &s);
    XML_SetElementHandler(p, on_start, on_end);
    XML_SetCharacterDataHandler(p, on_text);
    // Setting this handler also makes Expat leave internal entities unexpanded; their references
    // arrive in on_default.
    XML_SetDefaultHandler(p, on_default);
    XML_SetCommentHandler(p, on_comment);
    XML_SetProcessingInstructionHandler(p, on_pi);
    XML_SetXmlDeclHandler(p, on_decl);
    XML_SetCdataSectionHandler(p, on_cdata_start, on_cdata_end);
    XML_SetUnknownEncodingHandler(p, on_unknown, &s);
    xmlcheck check;
    memset(&check, 0, sizeof check);
    /* from the start, so that no event past a refused reference is
     * reported (the check reads each piece before the parser does) */
    check.wanted = 1;
    s.check = &check;
    int fed = xml_feed(ctx, p, &check, XML_EVENT_PIECE);
    /* a stop asked for by a function stands; otherwise a refusal by the
     * check is the error a plain parser reports */
    XML_Parser failed = xml_check_refusal(&check) && s.stop == 0 ? check.parser : p;
    enum XML_Error err = XML_GetErrorCode(failed);
    // A function that returns 5 ends the run silently, while a negative result also prints the
    // parser's position and error.
    if (fed == 2 || s.stop < 0 || (fed != 0 && err != XML_ERROR_ABORTED && s.stop == 0))
        xml_msg(ctx, XMLMSG_EXPAT_ERROR, (int)XML_GetCurrentLineNumber(failed),
                (int)XML_GetCurrentColumnNumber(failed), XML_ErrorString(err));
    // The failing parser may be the check's own, so both are released only after the message has
    // read them.
    xml_check_done(&check);
    XML_ParserFree(p);
    free(s.buf);
    // Gives 0 for a completed parse, otherwise the function's own result, or 1 when the parser or
    // the check refused the input.
    TRNM_PUSH_INT(ctx, fed == 0 ? 0 : s.stop != 0 ? s.stop : 1);
    return RC_OK;
}

/* ---- xmlattr ------------------------------------------------------------------------------- */

static int outside(TRNMcontext *ctx)
{
    xml_msg(ctx, XMLMSG_THIS_ROUTINE_CAN);
    return RC_ERR;
}

int fx_xmlattr_i(TRNMcontext *ctx, void *libctx)
{
    xmlctx *xc = (xmlctx *)libctx;
    int i = TRNM_POP_INT(ctx);
    void *name = TRNM_POP_REF(ctx);
    void *value = TRNM_POP_REF(ctx);
    // An element without attributes still has a non-null array, so there it is the index test that
    // fails.
    if (!xc->curatts)
        return outside(ctx);
    if (i < 1 || i > xc->curnatts) {
        xml_msg(ctx, XMLMSG_INVALID_ATTRIBUTE_INDEX);
        return RC_ERR;
    }
    // Indexes start at 1: i = 2 reads the name at position 2 and the value at position 3.
    const char *n = xc->curatts[2 * (i - 1)], *v = xc->curatts[2 * (i - 1) + 1];
    if (name && txt_set(ctx, xc, name, n, (int)strlen(n)))
        return xml_nomem(ctx);
    if (value && txt_set(ctx, xc, value, v, (int)strlen(v)))
        return xml_nomem(ctx);
    return RC_OK;
}

int fx_xmlattr_s(TRNMcontext *ctx, void *libctx)
{
    xmlctx *xc = (xmlctx *)libctx;
    const char *name = TRNM_POP_STRING(ctx);
    void *value = TRNM_POP_REF(ctx);
    if (!xc->curatts)
        return outside(ctx);
    // A missing attribute, or a null name, sets the value to an empty text and succeeds, so the
    // caller cannot tell it from an attribute that is empty.
    const char *v = "";
    for (int k = 0; name && k < xc->curnatts; k++)
        if (strcmp(xc->curatts[2 * k], name) == 0) {
            v = xc->curatts[2 * k + 1];
            break;
        }
    if (value && txt_set(ctx, xc, value, v, (int)strlen(v)))
        return xml_nomem(ctx);
    return RC_OK;
}
