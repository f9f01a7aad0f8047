/*
 * The compiler's option letters and the name of the compiled file when the
 * host gives none. Letters: G and g ask for debug information, s for a
 * secured file (no names of locals, no debug tables), S for a check only
 * (nothing written), p for the identifier block on the error stream. '-'
 * and blanks carry no meaning, so that "-G" and "G" are the same; any other
 * letter is collected for the warning the caller prints.
 */
#include <string.h>

#include "mcdriver.h"

static int is_ignored(char c)
{
    return c == '-' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void mc_parseopts(const char *letters, mcopts *o)
{
    o->debug = o->secured = o->check = o->print = 0;
    o->unknown.clear();
    for (const char *p = letters ? letters : ""; *p; p++) {
        switch (*p) {
        case 'G':
        case 'g': o->debug = 1; break;
        case 's': o->secured = 1; break;
        case 'S': o->check = 1; break;
        case 'p': o->print = 1; break;
        default:
            if (!is_ignored(*p))
                o->unknown += *p;
        }
    }
}

std::string mc_default_target(const char *source)
{
    std::string s = source ? source : "";
    size_t slash = s.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = s.rfind('.');
    /* A leading dot names a hidden file, not an extension. */
    if (dot != std::string::npos && dot > start)
        s.erase(dot);
    return s + ".bim";
}
