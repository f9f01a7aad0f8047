/*
 * httpgetheader: a response file saved with http_keephdr begins with the
 * status line and the header lines; the function gives them as a text
 * (line ends as line feeds, without the final empty line) and, given a
 * second file, copies the body there (the same name twice leaves only
 * the body in the file). A file without such a block gives an empty text.
 */
#include <string.h>

#include "vlhttp_client.h"

static const size_t BLOCKMAX = 32768;

/* The header block at the start of data: its length in data (0 none) and
 * its text with line feeds only. */
static size_t find_block(const std::string &data, bool eof, std::string &text)
{
    size_t first = data.find('\n');
    if (first == std::string::npos || first + 1 < 8 || data.compare(0, 5, "HTTP/") != 0)
        return 0;
    size_t pos = 0;
    text.clear();
    while (pos < data.size()) {
        size_t lf = data.find('\n', pos);
        if (lf == std::string::npos)
            break;
        std::string line = data.substr(pos, lf + 1 - pos);
        pos = lf + 1;
        if (line.size() >= 2 && line[line.size() - 2] == '\r')
            line.erase(line.size() - 2, 1);
        if (line == "\n")
            return pos;
        text += line;
    }
    if (!eof)
        return 0;
    text += data.substr(pos);
    return data.size();
}

static int copy_rest(TRNMcontext *ctx, const std::string &rest, const char *out)
{
    if (vlhttp_ni->vlopenfile(ctx, 3, out) < 0)
        return 13;
    int rc = 0;
    if (!rest.empty() && vlhttp_ni->vlwrite_bytes(ctx, rest.data(), (int)rest.size()) != 0)
        rc = 13;
    char buf[8192];
    int n;
    while (rc == 0 && (n = vlhttp_ni->vlread_bytes(ctx, buf, (int)sizeof buf)) > 0)
        if (vlhttp_ni->vlwrite_bytes(ctx, buf, n) != 0)
            rc = 13;
    if (rc == 0 && n < 0)
        rc = 13;
    if (vlhttp_ni->vlclosefile(ctx, 2) != 0)
        rc = 13;
    return rc;
}

int vlhttp_splithdr(TRNMcontext *ctx, vlhttp_ctx *c, const char *f1, const char *f2)
{
    TRNMcell *res = TRNM_TOP(ctx);
    res->p = nullptr;
    if (!f1 || vlhttp_ni->vlopenfile(ctx, 1, f1) < 0)
        return 13;
    std::string data, text;
    char buf[4096];
    bool eof = false;
    size_t block = 0;
    while (data.size() <= BLOCKMAX + 2) {
        int n = vlhttp_ni->vlread_bytes(ctx, buf, (int)sizeof buf);
        if (n < 0)
            break;
        if (n == 0)
            eof = true;
        data.append(buf, (size_t)n);
        block = find_block(data, eof, text);
        if (block || eof || data.size() < 8 || data.compare(0, 5, "HTTP/") != 0)
            break;
    }
    if (block > BLOCKMAX + 2)
        block = 0;
    if (!block) {
        vlhttp_ni->vlclosefile(ctx, 0);
        res->p = vlhttp_newtext(ctx, c, "", 0);
        if (f2 && strcmp(f1, f2) != 0 && vlhttp_ni->vlfcopy(ctx, f1, f2) != 0)
            return 13;
        return res->p ? 0 : TRNM_RT_ERROR;
    }
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    res->p = vlhttp_newtext(ctx, c, text.data(), (int)text.size());
    if (!res->p) {
        vlhttp_ni->vlclosefile(ctx, 0);
        return TRNM_RT_ERROR;
    }
    int rc = 0;
    if (f2) {
        bool same = strcmp(f1, f2) == 0;
        char tmp[64];
        snprintf(tmp, sizeof tmp, "tmp:httphdr_%p", (void *)ctx);
        rc = copy_rest(ctx, data.substr(block), same ? tmp : f2);
        vlhttp_ni->vlclosefile(ctx, 0);
        if (rc == 0 && same && vlhttp_ni->vlfmove(ctx, tmp, f1) != 0)
            rc = 13;
        return rc;
    }
    vlhttp_ni->vlclosefile(ctx, 0);
    return 0;
}

int vlhttp_getheader1(TRNMcontext *ctx, void *libctx)
{
    return vlhttp_splithdr(ctx, (vlhttp_ctx *)libctx, TRNM_TOP(ctx)->s, nullptr);
}

int vlhttp_getheader1t(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    std::string f = vlhttp_textstr(ctx, c, TRNM_TOP(ctx)->p);
    return vlhttp_splithdr(ctx, c, f.empty() ? nullptr : f.c_str(), nullptr);
}

int vlhttp_getheader2(TRNMcontext *ctx, void *libctx)
{
    const char *f1 = TRNM_TOP(ctx)->s;
    TRNM_TOP(ctx)--;
    return vlhttp_splithdr(ctx, (vlhttp_ctx *)libctx, f1, TRNM_TOP(ctx)->s);
}

int vlhttp_getheader2t(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    std::string f1 = vlhttp_textstr(ctx, c, TRNM_TOP(ctx)->p);
    TRNM_TOP(ctx)--;
    std::string f2 = vlhttp_textstr(ctx, c, TRNM_TOP(ctx)->p);
    return vlhttp_splithdr(ctx, c, f1.empty() ? nullptr : f1.c_str(),
                           f2.empty() ? nullptr : f2.c_str());
}
