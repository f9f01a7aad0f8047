/*
 * Parameter files: the pairs of a query string or of a form body
 * ("a=1&b=x+y&c[]=5&d[k][2]=z"), decoded and written in the runtime's
 * text data format, one line per plain entry and one line per array (the
 * pairs of one array name that follow one another). A pair without "="
 * is written as a name with an empty value.
 */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

#include "vlhttp.h"

static int hexdigit(char ch)
{
    return isxdigit((unsigned char)ch) ? (isdigit((unsigned char)ch) ? ch - '0'
                                                                      : (tolower(ch) - 'a' + 10))
                                       : -1;
}

/* "+" is a blank, "%XY" the byte XY (1 to 255, else "*"). */
static std::string decode(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hexdigit(s[i + 1]), lo = hexdigit(s[i + 2]);
            int v = hi >= 0 && lo >= 0 ? hi * 16 + lo : 0;
            out += v >= 1 ? (char)v : '*';
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

static bool looks_numeric(const std::string &s)
{
    if (s.empty() || !(isdigit((unsigned char)s[0]) || s[0] == '-' || s[0] == '.'))
        return false;
    const char *b = s.c_str();
    char *end;
    strtol(b, &end, 10);
    if (*end == 0)
        return end != b;
    if (*end != '.')
        return false;
    const char *frac = end;
    strtod(frac, &end);
    return end != frac && *end == 0;
}

static std::string item(const std::string &s)
{
    if (looks_numeric(s))
        return s;
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\')
            out += '\\';
        if (ch == '\n')
            out += "\\n";
        else if (ch != '\r')
            out += ch;
    }
    return out + "\"";
}

/* The indices of an array entry's name, from its first "[". */
static std::string indices(const std::string &name, size_t open)
{
    std::vector<std::string> idx;
    bool missing = false;
    size_t q = open;
    while (q < name.size() && name[q] == '[') {
        size_t e = name.find(']', q + 1);
        if (e == std::string::npos) {
            missing = true;
            break;
        }
        idx.push_back(name.substr(q + 1, e - q - 1));
        q = e + 1;
    }
    if (idx.empty() || (idx.size() == 1 && idx[0].empty() && !missing))
        return "";
    std::string out = "(";
    for (size_t k = 0; k < idx.size(); k++)
        out += (k ? " " : "") + (idx[k].empty() ? std::string("*") : item(idx[k]));
    return missing ? out : out + ") ";
}

int vlhttp_formparams(const vlhttp_ctx *c, std::string text, int n)
{
    FILE *f = fopen(vlhttp_reqfile(c, n).c_str(), "we");
    if (!f)
        return -1;
    std::string open; /* the array whose line is open */
    bool inarray = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eq = text.find('=', pos);
        std::string name, value;
        if (eq == std::string::npos) {
            size_t amp = text.find('&', pos);
            size_t end = amp == std::string::npos ? text.size() : amp;
            name = decode(text.substr(pos, end - pos));
            pos = end + 1;
        } else {
            size_t amp = text.find('&', eq + 1);
            size_t end = amp == std::string::npos ? text.size() : amp;
            name = decode(text.substr(pos, eq - pos));
            value = decode(text.substr(eq + 1, end - eq - 1));
            pos = end + 1;
        }
        size_t br = name.find('[');
        if (br == std::string::npos) {
            if (inarray)
                fputs("]\n", f);
            inarray = false;
            fprintf(f, "%s:%s\n", item(name).c_str(), item(value).c_str());
            continue;
        }
        std::string aname = name.substr(0, br);
        if (inarray && aname == open) {
            fputc(' ', f);
        } else {
            if (inarray)
                fputs("]\n", f);
            fprintf(f, "%s:[", item(aname).c_str());
            open = aname;
            inarray = true;
        }
        fputs(indices(name, br).c_str(), f);
        fputs(value.empty() ? "*" : item(value).c_str(), f);
    }
    if (inarray)
        fputs("]\n", f);
    return fclose(f) == 0 ? 0 : -1;
}
