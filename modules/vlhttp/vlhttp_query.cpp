/*
 * The query service that other modules call (entry 0 of the module's
 * table) and the restricted-host check. The check works on the URL as
 * the connector parses it: a URL on the allow-list passes; otherwise the
 * host must be a dotted name (not an address in any numeric spelling)
 * with no reserved label, and the connector then refuses any address it
 * resolves to that is not public (vlhttp_addrok).
 */
#include <arpa/inet.h>
#include <string.h>

#include "vlhttp_client.h"

/* The two reserved domain labels (a build setting). */
#ifndef VLHTTP_RESERVED1
#define VLHTTP_RESERVED1 "local."
#endif
#ifndef VLHTTP_RESERVED2
#define VLHTTP_RESERVED2 "internal."
#endif

static bool reserved_label(const std::string &label)
{
    for (const char *r : {VLHTTP_RESERVED1, VLHTTP_RESERVED2})
        if (label.size() + 1 == strlen(r) && strncmp(label.c_str(), r, label.size()) == 0)
            return true;
    return false;
}

/* Every spelling inet_aton takes (127.1, 0x7f.1, 2130706433, 0177.0.0.1)
 * and every name made of digits, dots and hexadecimal forms. */
static bool numeric_host(const std::string &h)
{
    struct in_addr a;
    if (inet_aton(h.c_str(), &a))
        return true;
    return strspn(h.c_str(), "0123456789.") == h.size();
}

int vlhttp_hostok(const char *url)
{
    vlhttp_url u;
    if (vlhttp_parseurl(url, &u) != 0)
        return 0;
    if (vlhttp_allowed(url))
        return 1;
    std::string h = u.host;
    for (char &ch : h)
        if (ch >= 'A' && ch <= 'Z')
            ch = (char)(ch - 'A' + 'a');
    if (h.size() < 3 || h.find('.') == std::string::npos || numeric_host(h) ||
        !vlhttp_hostchars(h))
        return 0;
    size_t start = 0;
    for (;;) {
        size_t dot = h.find('.', start);
        if (reserved_label(h.substr(start, dot == std::string::npos ? dot : dot - start)))
            return 0;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return 1;
}

vlhttp_ctx *vlhttp_modelctx(TRNMcontext *ctx)
{
    if (!ctx)
        return nullptr;
    vldso *d = vlhttp_ni->TRNMfinddso("vlhttp");
    void *t = nullptr;
    void **slot = d ? vlhttp_ni->vlgetdsoctx(ctx, d, &t) : nullptr;
    return slot ? (vlhttp_ctx *)*slot : nullptr;
}

int vlhttp_query(TRNMcontext *ctx, vlhttp_ctx *c, int *status, int method, const char *url,
                 const char *in, const char *out, const char *headers)
{
    if (vlhttp_restricted && !vlhttp_hostok(url)) {
        vlhttp_msg(ctx, HTTPMSG_OPERATION_DISABLED_BY);
        return TRNM_RT_ERROR;
    }
    uintptr_t output = 2;
    if (out && strcmp(out, "null:") == 0)
        output = 0;
    else if (out && *out) {
        if (vlhttp_ni->vlopenfile(ctx, 3, out) < 0) {
            if (status)
                *status = 0;
            return 13;
        }
        output = 1;
    }
    HttpQueryRecord q;
    char err[128] = "";
    int rc = vlhttp_sendreq(ctx, c, method, url, in, headers, &q, err, (int)sizeof err);
    q.output = output;
    if (err[0])
        vlhttp_msg(ctx, HTTPMSG_QUERY_FAILED, 127, err);
    int st = 999, rd = 0;
    if (rc == 0) {
        rd = vlhttp_readreply(ctx, &q);
        st = q.status;
    }
    int fin = 0;
    if (vlhttp_gunzip(ctx, &q) != 0) {
        if (st < 900)
            st = 999;
        fin = 13;
    }
    if (status)
        *status = st;
    if (rc == TRNM_RT_ERROR || rc == 13)
        return rc;
    return rd ? rd : fin;
}

void *vlhttp_srvtab[] = {(void *)vlhttp_query};
