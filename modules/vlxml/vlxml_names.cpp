/*
 * XML names: whether a UTF-8 string is a Name of XML 1.0 (fifth edition
 * character classes), and whether it can be the target of a processing
 * instruction (a Name other than "xml" in any letter case). Element,
 * attribute and target names are checked with these before they enter a
 * document, so that saving never writes a name that reads back otherwise.
 */
#include <string.h>
#include <strings.h>

#include "vlxml.h"

/* The next code point of a UTF-8 string, or -1 for a malformed sequence. */
static long next_code(const unsigned char **p)
{
    const unsigned char *s = *p;
    long c = s[0];
    int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (n < 0)
        return -1;
    if (n > 0)
        c &= 0x3F >> n;
    for (int k = 1; k <= n; k++) {
        if ((s[k] & 0xC0) != 0x80)
            return -1;
        c = (c << 6) | (s[k] & 0x3F);
    }
    static const long least[] = {0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return -1;
    *p = s + n + 1;
    return c;
}

static int name_start(long c)
{
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

static int name_char(long c)
{
    return name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

int xml_isname(const char *s)
{
    if (!s || !*s)
        return 0;
    const unsigned char *p = (const unsigned char *)s;
    long c = next_code(&p);
    if (c < 0 || !name_start(c))
        return 0;
    while (*p) {
        c = next_code(&p);
        if (c < 0 || !name_char(c))
            return 0;
    }
    return 1;
}

int xml_ispitarget(const char *s)
{
    return xml_isname(s) && strcasecmp(s, "xml") != 0;
}
