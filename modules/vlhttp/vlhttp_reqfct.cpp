/*
 * The request functions of the language: httpget, httpdel, httphead,
 * httppost and httpput in all their forms are one routine, given the
 * method and the way the arguments come (strings or texts of vlsystem).
 * They return the status of the answer (999 when the query failed), or
 * with http_async on the number of the query the asynchronous client
 * completes later.
 */
#include <string.h>

#include "vlhttp_client.h"

int vlhttp_request(TRNMcontext *ctx, vlhttp_ctx *c, int method, const char *url,
                   const char *in, const char *out, const char *headers, TRNMcell *result)
{
    if (vlhttp_restricted && !vlhttp_hostok(url)) {
        vlhttp_msg(ctx, HTTPMSG_OPERATION_DISABLED_BY);
        return TRNM_RT_ERROR;
    }
    if (c->flags & 1)
        return vlhttp_asyncqueue(ctx, c, result, method, url, in, out, headers);
    uintptr_t output = 1;
    if (!out || !*out)
        output = 2;
    else if (strcmp(out, "null:") == 0)
        output = 0;
    else if (vlhttp_ni->vlopenfile(ctx, 3, out) < 0)
        return 13;
    HttpQueryRecord q;
    char err[128] = "";
    int rc = vlhttp_sendreq(ctx, c, method, url, in, headers, &q, err, (int)sizeof err);
    q.output = output;
    if (err[0])
        vlhttp_msg(ctx, HTTPMSG_QUERY_FAILED, 127, err);
    int status;
    int wrote = 0;
    if (rc != 0) {
        status = 999;
    } else {
        wrote = vlhttp_readreply(ctx, &q);
        status = q.status;
    }
    int fin = 0;
    if (q.output != 0 && vlhttp_gunzip(ctx, &q) != 0) {
        fin = 13;
        if (status < 900)
            status = 999;
    }
    result->i = status;
    if (rc == TRNM_RT_ERROR || rc == 13)
        return rc;
    return wrote ? wrote : fin;
}

namespace {

/* The argument kinds of a form, URL first: s string, T text. */
const char *const forms[] = {"ss", "Ts", "sss", "Tss", "TsT", "ssss", "Tsss", "TssT"};

template <int METHOD, int FORM> int reqfn(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    const char *kinds = forms[FORM];
    int nargs = (int)strlen(kinds);
    bool body = METHOD == HTTP_POST || METHOD == HTTP_PUT;
    TRNMcell *top = TRNM_TOP(ctx);
    std::string arg[4];
    bool null[4];
    for (int i = 0; i < nargs; i++) {
        TRNMcell *cell = top - i;
        if (kinds[i] == 'T') {
            arg[i] = vlhttp_textstr(ctx, c, cell->p);
            null[i] = arg[i].empty();
        } else {
            null[i] = !cell->s;
            arg[i] = cell->s ? cell->s : "";
        }
    }
    auto p = [&](int i) { return i < nargs && !null[i] ? arg[i].c_str() : nullptr; };
    TRNM_TOP(ctx) -= nargs - 1;
    TRNMcell *res = TRNM_TOP(ctx);
    res->i = 999;
    if (body)
        return vlhttp_request(ctx, c, METHOD, p(0), p(1), p(2), p(3), res);
    return vlhttp_request(ctx, c, METHOD, p(0), nullptr, p(1), p(2), res);
}

} // namespace

#define FORMS(name, M, a, b, c2, d, e)                                                         \
    int name##_1(TRNMcontext *x, void *l) { return reqfn<M, a>(x, l); }                       \
    int name##_2(TRNMcontext *x, void *l) { return reqfn<M, b>(x, l); }                       \
    int name##_3(TRNMcontext *x, void *l) { return reqfn<M, c2>(x, l); }                      \
    int name##_4(TRNMcontext *x, void *l) { return reqfn<M, d>(x, l); }                       \
    int name##_5(TRNMcontext *x, void *l) { return reqfn<M, e>(x, l); }

FORMS(vlhttp_get, HTTP_GET, 0, 1, 2, 3, 4)
FORMS(vlhttp_del, HTTP_DELETE, 0, 1, 2, 3, 4)
FORMS(vlhttp_head, HTTP_HEAD, 0, 1, 2, 3, 4)
FORMS(vlhttp_post, HTTP_POST, 2, 3, 5, 6, 7)
FORMS(vlhttp_put, HTTP_PUT, 2, 3, 5, 6, 7)
