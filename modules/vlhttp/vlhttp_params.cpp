/*
 * The 21 control parameters of the HTTP module: the table of names and
 * type words, the lookup and enumeration services, and the getter and
 * setter with the checks of each parameter. A refused value leaves the
 * parameter unchanged and the setter returns 11 after its message.
 */
#include <arpa/inet.h>
#include <ctype.h>
#include <string.h>

#include "vlhttp.h"
#include "vlhttp_client.h"

// The two parameters of this kind, http_port and https_port, can be read but not set:
// vlhttp_setpar has no case for their numbers 3 and 12, so both end in its default refusal.
#define RI (TRNM_TYP_INT | TRNM_CPAR_READ)
#define RWI (TRNM_TYP_INT | TRNM_CPAR_READ | TRNM_CPAR_WRITE)
#define RWS (TRNM_TYP_STRING | TRNM_CPAR_READ | TRNM_CPAR_WRITE)
#define RWB (TRNM_TYP_BOOL | TRNM_CPAR_READ | TRNM_CPAR_WRITE)

struct httpparam {
    const char *name;
    int type;
};

// The position in this table is the parameter's number: vlhttp_findparam returns it, and the cases
// of vlhttp_getpar and vlhttp_setpar are written against it. http_proxyport, for example, is entry
// 6 and case 6. A new entry belongs at the end, since one put in the middle shifts the later
// numbers.
static const httpparam params[] = {
    {"http_startwb", RWB},   {"http_browser", RWS},    {"http_defpage", RWS},
    {"http_port", RI},       {"http_defport", RWI},    {"http_proxy", RWS},
    {"http_proxyport", RWI}, {"http_srvconfig", RWI},  {"http_maxreq", RWI},
    {"http_async", RWB},     {"http_maxasync", RWI},   {"http_listen", RWS},
    {"https_port", RI},      {"https_defport", RWI},   {"https_listen", RWS},
    {"http_debug", RWI},     {"http_keephdr", RWB},    {"http_maxconn", RWI},
    {"http_expire", RWI},    {"http_maxcontime", RWI}, {"http_maxreqtime", RWI},
};
#define NBPARAMS ((int)(sizeof params / sizeof params[0]))

int vlhttp_findparam(const char *name, int *type, int, TRNMcontext *, void *)
{
    // A null name skips the loop and gives -1 like an unknown one, with the type left unwritten.
    // The comparison is case-sensitive.
    for (int i = 0; name && i < NBPARAMS; i++)
        if (strcmp(params[i].name, name) == 0) {
            if (type)
                *type = params[i].type;
            return i;
        }
    return -1;
}

void *vlhttp_nextparam(void *ref, const char **name, const char **desc, int *type)
{
    // The reference is the index of the next entry carried in a pointer: null starts at 0, and
    // entry 20 returns 21. Only the call made with 21 returns null, and that call writes no
    // output.
    intptr_t pos = (intptr_t)ref;
    if (pos < 0 || pos >= NBPARAMS)
        return nullptr;
    if (name)
        *name = params[pos].name;
    if (desc)
        *desc = "";
    if (type)
        *type = params[pos].type;
    return (void *)(pos + 1);
}

static std::string dotted(uint32_t addr)
{
    // The preset text is what remains if inet_ntop fails; the address is in network byte order.
    char buf[INET_ADDRSTRLEN] = "0.0.0.0";
    struct in_addr a;
    a.s_addr = addr;
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

int vlhttp_getpar(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    TRNMcell *top = TRNM_TOP(ctx);
    int n = top->i;
    std::string text;
    bool is_text = true;
    int v = 0;
    // Held until the return, because set_maxreq can resize reqs under the same lock.
    std::lock_guard<std::mutex> g(c->lock);
    switch (n) {
    case 0: v = c->startwb; is_text = false; break;
    case 1: text = c->browser; break;
    case 2: text = c->defpage; break;
    case 3: v = c->port; is_text = false; break;
    case 4: v = c->defport; is_text = false; break;
    case 5: text = c->proxy; break;
    case 6: v = c->proxyport; is_text = false; break;
    case 7: v = c->srvconfig; is_text = false; break;
    case 8: v = (int)c->reqs.size(); is_text = false; break;
    // Bit 0 of flags is http_async and bit 1 is http_keephdr, so flags 2 reads as 0 here and as 1
    // in case 16.
    case 9: v = c->flags & 1; is_text = false; break;
    case 10: v = c->maxasync; is_text = false; break;
    case 11: text = dotted(c->listenaddr); break;
    case 12: v = c->sport; is_text = false; break;
    case 13: v = c->sdefport; is_text = false; break;
    case 14: text = dotted(c->slistenaddr); break;
    case 15: v = c->debug; is_text = false; break;
    case 16: v = (c->flags >> 1) & 1; is_text = false; break;
    case 17: v = c->maxconn; is_text = false; break;
    case 18: v = c->expire; is_text = false; break;
    case 19: v = c->maxcontime; is_text = false; break;
    case 20: v = c->maxreqtime; is_text = false; break;
    default:
        // The parameter number is dropped, so an error leaves no result on the stack; on success
        // the result overwrites that same cell.
        TRNM_TOP(ctx)--;
        vlhttp_msg(ctx, HTTPMSG_WRONG_CONTROL_PARAMETER);
        return TRNM_RT_ERROR;
    }
    if (is_text)
        top->s = vlhttp_ni->vldictword(ctx, text.c_str());
    else
        top->i = v;
    return TRNM_RT_OK;
}

static int refuse(TRNMcontext *ctx, const char *msg)
{
    vlhttp_msg(ctx, "%s", msg);
    return TRNM_RT_ERROR;
}

/* A listen address: empty for all interfaces, else a dotted IPv4 address
 * (inet_addr's forms; the all-ones address cannot be given). */
static int set_listen(TRNMcontext *ctx, uint32_t *addr, const char *s, const char *msg)
{
    if (!s || !*s) {
        *addr = 0;
        return TRNM_RT_OK;
    }
    while (isspace((unsigned char)*s))
        s++;
    // Names and signs are refused before inet_addr sees them; on a refusal the old address stays.
    in_addr_t a = isdigit((unsigned char)*s) ? inet_addr(s) : INADDR_NONE;
    if (a == INADDR_NONE)
        return refuse(ctx, msg);
    *addr = a;
    return TRNM_RT_OK;
}

static int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

static int set_maxreq(TRNMcontext *ctx, vlhttp_ctx *c, int v)
{
    (void)ctx;
    if (v < 1)
        v = 1;
    std::lock_guard<std::mutex> g(c->lock);
    // The table grows at any time but shrinks only when nreqs is 0. With 10 slots and nreqs 2,
    // asking for 20 resizes, while asking for 5 keeps the 10 and still returns success.
    if ((size_t)v > c->reqs.size() || c->nreqs == 0)
        c->reqs.resize((size_t)v);
    return TRNM_RT_OK;
}

int vlhttp_setpar(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    // The number lies on top of the value. Both are popped before any check, so a refusal leaves
    // the stack as balanced as a success.
    int n = TRNM_POP_INT(ctx);
    TRNMcell value = *TRNM_TOP(ctx);
    TRNM_TOP(ctx)--;
    const char *s = value.s;
    int v = value.i;
    switch (n) {
    case 0:
        // Only switching on is refused; 0 is accepted even when the browser is disabled.
        if (vlhttp_nobrowser && v)
            return refuse(ctx, HTTPMSG_OPERATION_DISABLED_BY);
        c->startwb = v != 0;
        return TRNM_RT_OK;
    case 1: c->browser = s && *s ? s : vlhttp_defbrowser; return TRNM_RT_OK;
    case 2: c->defpage = s && *s && strlen(s) < 2047 ? s : "index.html"; return TRNM_RT_OK;
    case 4:
    case 13:
        // The cast turns a negative value into a huge one, so one test covers both ends. Port 0
        // passes here but not for the proxy port in case 6.
        if ((unsigned)v >= 65536)
            return refuse(ctx, HTTPMSG_INVALID_PORT_NUMBER);
        (n == 4 ? c->defport : c->sdefport) = v;
        return TRNM_RT_OK;
    case 5:
        if (vlhttp_restricted)
            return refuse(ctx, HTTPMSG_OPERATION_DISABLED_BY);
        c->proxy = s ? s : "";
        return TRNM_RT_OK;
    case 6:
        if (vlhttp_restricted)
            return refuse(ctx, HTTPMSG_OPERATION_DISABLED_BY);
        if (v < 1 || v > 65535)
            return refuse(ctx, HTTPMSG_INVALID_PORT_NUMBER);
        c->proxyport = v;
        return TRNM_RT_OK;
    case 7: {
        std::lock_guard<std::mutex> g(c->lock);
        if (c->srvstate != 0)
            return refuse(ctx, HTTPMSG_SERVER_OPTIONS_CANNOT);
        c->srvconfig = v;
        return TRNM_RT_OK;
    }
    case 8: return set_maxreq(ctx, c, v);
    case 9:
        // The bit is set only once vlhttp_startasync has succeeded. Switching off merely clears
        // the bit.
        if (v && vlhttp_startasync(ctx, c) != TRNM_RT_OK)
            return TRNM_RT_ERROR;
        c->flags = v ? (c->flags | 1) : (c->flags & ~1);
        return TRNM_RT_OK;
    case 10:
        // Setting the current value again succeeds even while http_async is on, as this test
        // precedes the refusal.
        if (v == c->maxasync)
            return TRNM_RT_OK;
        if ((c->flags & 1) || vlhttp_asyncbusy(c))
            return refuse(ctx, HTTPMSG_HTTP_MAXASYNC_CANNOT);
        vlhttp_stopasync(c);
        c->maxasync = clamp(v, 4, 58);
        return TRNM_RT_OK;
    case 11: return set_listen(ctx, &c->listenaddr, s, HTTPMSG_INVALID_ADDRESS_FOR);
    case 14:
        return set_listen(ctx, &c->slistenaddr, s, HTTPMSG_INVALID_ADDRESS_FOR_HTTPS);
    case 15:
        // A negative level is frozen: the new value is ignored without an error. Negative input is
        // stored as 0, so this setter cannot freeze it.
        if (c->debug >= 0)
            c->debug = v < 0 ? 0 : v;
        return TRNM_RT_OK;
    case 16: c->flags = v ? (c->flags | 2) : (c->flags & ~2); return TRNM_RT_OK;
    case 17: {
        // The pool is emptied first because its users look only at the first maxconn entries, and
        // a lower limit would strand the rest. The call must precede the guard: vlhttp_dropconns
        // takes the same non-recursive lock.
        vlhttp_dropconns(c);
        std::lock_guard<std::mutex> g(c->lock); /* the expiry thread reads it */
        c->maxconn = clamp(v, 0, 8);
        return TRNM_RT_OK;
    }
    case 18: c->expire = clamp(v, 5, 60); return TRNM_RT_OK;
    // Negative values, through the cast, and values above 86400 are stored as 0 instead of being
    // refused; 86400 itself is kept.
    case 19:
    case 20:
        (n == 19 ? c->maxcontime : c->maxreqtime) = (unsigned)v > 86400u ? 0 : v;
        return TRNM_RT_OK;
    default: return refuse(ctx, HTTPMSG_WRONG_CONTROL_PARAMETER);
    }
}
