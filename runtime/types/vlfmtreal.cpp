/*
 * The text of a real as the language shows it: "nan", "inf" and "-inf"
 * for the non-finite values, otherwise the value printed with a real format
 * (the run's "realfmt" unless one is given), a value within the run's zero
 * tolerance of 0 printed as 0. Built-in 94 and modules (slot 126) use it.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "vlbiserv.h"

static int put_fixed(char *buf, int size, const char *text)
{
    int n = (int)strlen(text);
    if (n >= size) {
        if (size > 0) {
            memcpy(buf, text, (size_t)size - 1);
            buf[size - 1] = '\0';
        }
        return -1;
    }
    memcpy(buf, text, (size_t)n + 1);
    return n;
}

int vlfmtreal(TRNMcontext *ctx, char *buf, int size, const char *fmt, double value)
{
    if (!buf || size <= 0)
        return -1;
    if (isnan(value))
        return put_fixed(buf, size, "nan");
    if (isinf(value))
        return put_fixed(buf, size, value < 0 ? "-inf" : "inf");
    double zerotol = ctx ? ctx->zerotol : VL_DEFZEROTOL;
    if (!fmt)
        fmt = ctx && ctx->realfmt ? ctx->realfmt : VL_DEFREALFMT;
    if (fabs(value) <= zerotol)
        value = 0.0;
    int n = snprintf(buf, (size_t)size, fmt, value);
    buf[size - 1] = '\0';
    return n < 0 || n >= size ? -1 : n;
}
