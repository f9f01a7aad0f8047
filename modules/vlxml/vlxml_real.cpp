/*
 * The module's text-to-real conversions: strtod for numbers, and the words
 * "inf", "infinity" and "nan" (with an optional "(...)" after "nan") in any
 * letter case; the short form, used by getrealvalue and getrealattr,
 * recognises only the three-letter words.
 */
#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <strings.h>

#include "vlxml.h"

static int is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static double convert(const char *s, const char **end, int longform)
{
    const char *p = s;
    while (is_space(*p))
        p++;
    const char *q = p;
    int neg = 0;
    if (*q == '+' || *q == '-')
        neg = *q++ == '-';
    int numeric = isdigit((unsigned char)*q) || *q == '.';
    if (!numeric) {
        if (strncasecmp(q, "inf", 3) == 0) {
            q += 3;
            if (longform && strncasecmp(q, "inity", 5) == 0)
                q += 5;
            if (end)
                *end = q;
            return neg ? -HUGE_VAL : HUGE_VAL;
        }
        if (strncasecmp(q, "nan", 3) == 0) {
            q += 3;
            if (longform && *q == '(') {
                const char *close = q;
                while (*close && *close != ')')
                    close++;
                if (*close == ')')
                    q = close + 1;
            }
            if (end)
                *end = q;
            return NAN;
        }
    }
    char *stop;
    double v = strtod(p, &stop);
    if (end)
        *end = stop;
    return v;
}

double vlxml_texttoreal(const char *s, const char **end)
{
    return convert(s, end, 1);
}

double vlxml_texttoreal_short(const char *s)
{
    return convert(s, nullptr, 0);
}
