/*
 * Built-in 2 (scgetmodpar): the value of a model parameter as set for the
 * run. The compiler lists the model's parameter names in the system table
 * "!parlst" in declaration order; the parameter number is an index into it.
 * The run's "name=value" settings are kept by name (the model's list of run
 * parameters); the setting of exactly that name, when there is one,
 * replaces the compiled default, converted by the parameter's type code.
 */
#include <locale.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "vlbiserv.h"
#include "vlintrospect.h"
#include "vlopcodes.h"

static int is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static int is_digit(char c)
{
    return c >= '0' && c <= '9';
}

/* The leading decimal integer (blanks, sign, digits), clamped to 32 bits;
 * 0 without digits. */
static int32_t text_int(const char *s)
{
    if (!s)
        return 0;
    while (is_space(*s))
        s++;
    int neg = *s == '-';
    if (*s == '+' || *s == '-')
        s++;
    int64_t v = 0;
    for (; is_digit(*s); s++)
        if (v <= 2147483648LL)
            v = v * 10 + (*s - '0');
    if (neg)
        v = -v;
    if (v > 2147483647LL)
        v = 2147483647LL;
    if (v < -2147483648LL)
        v = -2147483648LL;
    return (int32_t)v;
}

static locale_t c_numeric(void)
{
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
    return loc;
}

static int starts_number(const char *p)
{
    if (*p == '+' || *p == '-')
        p++;
    return is_digit(*p) || *p == '.';
}

static int has_word(const char *p, const char *word)
{
    for (; *word; p++, word++)
        if ((*p | 0x20) != *word)
            return 0;
    return 1;
}

/* A decimal number from p (sign, digits, fraction, exponent); a
 * hexadecimal prefix is not part of it, so "0x10" reads as 0. */
static double decimal_number(const char *p)
{
    const char *d = *p == '+' || *p == '-' ? p + 1 : p;
    if (d[0] == '0' && (d[1] | 0x20) == 'x')
        return *p == '-' ? -0.0 : 0.0;
    return strtod_l(p, nullptr, c_numeric());
}

static double text_real(const char *s)
{
    if (!s)
        return 0.0;
    while (is_space(*s))
        s++;
    if (starts_number(s))
        return decimal_number(s);
    const char *p = s;
    int neg = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    if (has_word(p, "inf"))
        return neg ? -INFINITY : INFINITY;
    if (has_word(p, "nan"))
        return NAN;
    return strtod_l(s, nullptr, c_numeric());
}

/* The value set for the run under the name of parameter number n. */
static const char *run_setting(TRNMmodel *m, int n, int *found)
{
    int index = n;
    const char *name = TRNMgetnextparam(m, &index);
    *found = 0;
    if (!name)
        return nullptr;
    for (vlrunpar *r = m->modpars; r; r = r->next) {
        if (r->name && strcmp(r->name, name) == 0) {
            *found = 1;
            return r->value;
        }
    }
    return nullptr;
}

/* Parameter number (top), type code, default: the default cell receives
 * the run's value when there is one. */
int scgetmodpar(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    int n = t[0].i, code = t[-1].i;
    vlcell *value = t - 2;
    ctx->top = value;
    int found;
    const char *text = run_setting(ctx->model, n, &found);
    if (!found)
        return 0;
    switch (code) {
    case 1: value->i = text_int(text); break;
    case 2: value->r = text_real(text); break;
    case 3: value->s = text && *text ? text : nullptr; break;
    case 4: value->i = text && (strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0); break;
    default: break;
    }
    return 0;
}
