/*
 * Run-parameter texts: `setmodpar` writes an entry name=value into a text
 * value (type `text` of vlsystem), quoting the value so that the runtime's
 * reader of run parameters gives it back unchanged, and `resetmodpar`
 * removes an entry. Entries are separated by commas; a value is plain (up
 * to the next comma), in single quotes (nothing inside is special) or in
 * double quotes (a backslash makes the next character plain). The text is
 * kept trimmed of white space at both ends.
 *
 * In double quotes every backslash is doubled as well as every double
 * quote escaped: a value ending in a backslash would otherwise escape the
 * closing quote and swallow the entries after it. Values have no length
 * limit here, since local runs read the text with no limit either.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "vljobs.h"

typedef int (*txtlenfct)(TRNMcontext *, void *, void *);
typedef const char *(*txtcharsfct)(TRNMcontext *, void *, void *);
typedef char *(*txtsetlenfct)(TRNMcontext *, void *, void *, int);

static int is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

const char *vljobs_textchars(vljobs_ctx *c, TRNMcontext *ctx, void *text)
{
    if (!c || !c->txtops || !text)
        return "";
    const char *s = ((txtcharsfct)c->txtops[4])(ctx, *c->txtctx, text);
    return s ? s : "";
}

static int text_length(vljobs_ctx *c, TRNMcontext *ctx, void *text)
{
    return text ? ((txtlenfct)c->txtops[3])(ctx, *c->txtctx, text) : 0;
}

/* Stores s as the text's contents: 0, or 1 when the text cannot grow. */
static int store_text(vljobs_ctx *c, TRNMcontext *ctx, void *text, const std::string &s)
{
    char *buf = ((txtsetlenfct)c->txtops[5])(ctx, *c->txtctx, text, (int)s.size());
    if (!buf)
        return 1;
    memcpy(buf, s.data(), s.size());
    buf[s.size()] = '\0';
    return 0;
}

/* ---- Quoting */

static int is_word_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char *vljobs_quotevalue(const char *value, int *toolong)
{
    *toolong = 0;
    std::string out;
    if (!value || !*value) {
        out = "''";
    } else if (!strchr(value, '=') && !strchr(value, '\'')) {
        out = "'" + std::string(value) + "'";
    } else {
        out = "\"";
        for (const char *p = value; *p; p++) {
            if (*p == '\\' || *p == '"' || (*p == '=' && p > value && is_word_char(p[-1])))
                out += '\\';
            out += *p;
        }
        out += '"';
    }
    return strdup(out.c_str());
}

/* ---- Finding an entry */

/* The end of the value that starts at i (after "=" and blanks). */
static size_t value_end(const std::string &s, size_t i)
{
    if (i < s.size() && s[i] == '\'') {
        size_t q = s.find('\'', i + 1);
        return q == std::string::npos ? s.size() : q + 1;
    }
    if (i < s.size() && s[i] == '"') {
        for (size_t k = i + 1; k < s.size(); k++) {
            if (s[k] == '\\' && k + 1 < s.size())
                k++;
            else if (s[k] == '"')
                return k + 1;
        }
        return s.size();
    }
    size_t comma = s.find(',', i);
    return comma == std::string::npos ? s.size() : comma;
}

/* Removes the entry of that name from the trimmed text s (entries are
 * walked one by one, so that a name inside another name or inside a value
 * is never taken for it). */
static void remove_entry(std::string &s, const std::string &name)
{
    size_t start = 0;
    while (start < s.size()) {
        size_t eq = start;
        while (eq < s.size() && s[eq] != '=' && s[eq] != ',')
            eq++;
        size_t end = eq;
        if (eq < s.size() && s[eq] == '=') {
            size_t v = eq + 1;
            while (v < s.size() && is_space(s[v]))
                v++;
            end = value_end(s, v);
            while (end < s.size() && s[end] != ',')
                end++;
        }
        if (s.compare(start, eq - start, name) == 0 && eq < s.size() && s[eq] == '=') {
            if (end >= s.size())
                s.erase(start > 0 ? start - 1 : 0);
            else
                s.erase(start, end + 1 - start);
            return;
        }
        start = end + 1;
    }
}

static void trim(std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && is_space(s[a]))
        a++;
    while (b > a && is_space(s[b - 1]))
        b--;
    s = s.substr(a, b - a);
}

static int name_ok(TRNMcontext *ctx, const char *name)
{
    size_t n = name ? strlen(name) : 0;
    if (n > 0 && !is_space(name[0]) && !is_space(name[n - 1]))
        return 1;
    vljobs_error(ctx, JOBSMSG_INVALID_PARAMETER_NAME);
    return 0;
}

static int have_texts(TRNMcontext *ctx, vljobs_ctx *c)
{
    if (c && c->txtops)
        return 1;
    vljobs_error_raw(ctx, JOBSMSG_INVALID_TEXT_TYPE);
    return 0;
}

/* Writes name=valuetext at the end of the text, after removing the old
 * entry of that name. */
static int put_entry(TRNMcontext *ctx, vljobs_ctx *c, void *text, const char *name,
                     const char *valuetext)
{
    if (!name_ok(ctx, name))
        return TRNM_RT_ERROR;
    std::string s(vljobs_textchars(c, ctx, text), (size_t)text_length(c, ctx, text));
    trim(s);
    remove_entry(s, name);
    if (valuetext) {
        if (!s.empty())
            s += ',';
        s += name;
        s += '=';
        s += valuetext;
    }
    if (!text || store_text(c, ctx, text, s) != 0) {
        vljobs_error(ctx, JOBSMSG_OUT_OF_MEMORY);
        return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

/* ---- Language functions */

int vljobs_resetmodpar(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    void *text = TRNM_POP_REF(ctx);
    const char *name = TRNM_POP_STRING(ctx);
    if (!have_texts(ctx, c))
        return TRNM_RT_ERROR;
    return put_entry(ctx, c, text, name, nullptr);
}

int vljobs_setmodpar_i(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    void *text = TRNM_POP_REF(ctx);
    const char *name = TRNM_POP_STRING(ctx);
    int v = TRNM_POP_INT(ctx);
    if (!have_texts(ctx, c))
        return TRNM_RT_ERROR;
    char buf[16];
    snprintf(buf, sizeof buf, "%d", v);
    return put_entry(ctx, c, text, name, buf);
}

int vljobs_setmodpar_r(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    void *text = TRNM_POP_REF(ctx);
    const char *name = TRNM_POP_STRING(ctx);
    double v = TRNM_POP_REAL(ctx);
    if (!have_texts(ctx, c))
        return TRNM_RT_ERROR;
    char buf[80];
    if (vljobs_ni->vlfmtreal(ctx, buf, (int)sizeof buf, nullptr, v) < 0)
        snprintf(buf, sizeof buf, "%.17g", v);
    return put_entry(ctx, c, text, name, buf);
}

int vljobs_setmodpar_b(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    void *text = TRNM_POP_REF(ctx);
    const char *name = TRNM_POP_STRING(ctx);
    int v = TRNM_POP_INT(ctx);
    if (!have_texts(ctx, c))
        return TRNM_RT_ERROR;
    return put_entry(ctx, c, text, name, v ? "true" : "false");
}

static int put_string(TRNMcontext *ctx, vljobs_ctx *c, void *text, const char *name,
                      const char *value)
{
    int toolong = 0;
    char *q = vljobs_quotevalue(value, &toolong);
    if (!q) {
        vljobs_error(ctx, toolong ? JOBSMSG_PARAMETER_VALUE_TOO
                                  : JOBSMSG_OUT_OF_MEMORY);
        return TRNM_RT_ERROR;
    }
    int rc = put_entry(ctx, c, text, name, q);
    free(q);
    return rc;
}

int vljobs_setmodpar_s(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    void *text = TRNM_POP_REF(ctx);
    const char *name = TRNM_POP_STRING(ctx);
    const char *v = TRNM_POP_STRING(ctx);
    if (!have_texts(ctx, c))
        return TRNM_RT_ERROR;
    return put_string(ctx, c, text, name, v);
}

int vljobs_setmodpar_t(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    void *text = TRNM_POP_REF(ctx);
    const char *name = TRNM_POP_STRING(ctx);
    void *v = TRNM_POP_REF(ctx);
    if (!have_texts(ctx, c))
        return TRNM_RT_ERROR;
    std::string value(vljobs_textchars(c, ctx, v));
    return put_string(ctx, c, text, name, value.c_str());
}
