/*
 * Signature texts of module functions: the parser that turns a text such
 * as "text:|xmldoc|iLi" into items, and the readable texts of items and of
 * whole functions that compile errors show ("xmlfind(xmldoc, integer, list
 * of integer): text"). The parser never trusts the text: unknown letters,
 * unterminated type names, a '*' that is not last or containers nested
 * beyond reason are errors, never a crash.
 */
#include "modsig.h"

#include <string.h>

/* Containers nest rarely more than twice; this bounds the recursion on a
 * hostile text. */
#define VMS_MAX_DEPTH 16

namespace {

// The cursor the readers below share. p only moves forward as text is consumed; a reader that
// fails sets error and returns false, and its callers pass the false up without touching the
// message.
struct sigreader {
    const char *p;
    std::string error;
};

// The two delimiters are not in this set, so a name opened with '|' cannot hold a '!': "|a!b|"
// fails as a bad character. The dot admits qualified names.
bool type_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '.';
}

/* A type name between the delimiter at *r->p and its twin. */
bool read_type_name(sigreader *r, std::string *name)
{
    // The opening character is kept because only the same one closes the name: '|' pairs with '|'
    // and '!' with '!'.
    char delim = *r->p++;
    const char *start = r->p;
    while (*r->p && *r->p != delim) {
        if (!type_name_char(*r->p)) {
            r->error = "bad character in a type name";
            return false;
        }
        r->p++;
    }
    // The loop ends at the closing delimiter or at the end of the text; only the latter fails
    // here.
    if (*r->p != delim) {
        r->error = "unterminated type name";
        return false;
    }
    if (r->p == start) {
        r->error = "empty type name";
        return false;
    }
    name->assign(start, (size_t)(r->p - start));
    // Stepping over the closing delimiter is what lets "|obj||obj|" read as two items: the next
    // read starts on the second opening '|'.
    r->p++;
    return true;
}

// VMS_NONE means "no scalar letter" and also covers the terminating null, so callers can pass any
// character and test the result.
int scalar_kind(char c)
{
    switch (c) {
    case 'i': return VMS_INT;
    case 'r': return VMS_REAL;
    case 's': return VMS_STRING;
    case 'b': return VMS_BOOL;
    case 'v': return VMS_MPVAR;
    case 'c': return VMS_LINCTR;
    case 'I': return VMS_RANGE;
    default: return VMS_NONE;
    }
}

// Declared ahead because arrays and containers read their element through it, and it calls them in
// turn.
bool read_item(sigreader *r, vms_item *it, int depth);

/* One indexing set of an array: a scalar letter, I or a type name. */
bool read_index(sigreader *r, vms_item *it)
{
    char c = *r->p;
    if (c == '|' || c == '!') {
        it->kind = VMS_EXTN;
        return read_type_name(r, &it->tname);
    }
    it->kind = scalar_kind(c);
    if (it->kind == VMS_NONE) {
        // A null here means the text ran out while the '.' was still awaited, as in "Ai".
        r->error = c ? "bad index letter in an array" : "array without '.'";
        return false;
    }
    r->p++;
    return true;
}

// Entered just after the 'A'. For "Ais.r" it collects the index items integer and string, steps
// over the dot and reads real as the element. The loop needs no test for the end of the text,
// since read_index fails on the null.
bool read_array(sigreader *r, vms_item *it, int depth)
{
    it->kind = VMS_ARRAY;
    while (*r->p != '.') {
        vms_item ix;
        if (!read_index(r, &ix))
            return false;
        it->index.push_back(ix);
    }
    r->p++;
    // For "A.r" any means any indexing, while elem is still filled; for 'a' elem stays empty too.
    // Code that must tell the two apart has to look at elem.
    it->any = it->index.empty();
    it->elem.resize(1);
    return read_item(r, &it->elem[0], depth + 1);
}

// Sets and lists differ only in kind. Their one element is read a level deeper, so "LEi" becomes a
// list whose element is a set of integer.
bool read_container(sigreader *r, vms_item *it, int kind, int depth)
{
    it->kind = kind;
    it->elem.resize(1);
    return read_item(r, &it->elem[0], depth + 1);
}

bool read_item(sigreader *r, vms_item *it, int depth)
{
    // A parameter is at depth 0 and each container adds one. Sixteen 'E' before an 'i' still pass,
    // with the 'i' at depth 16; a seventeenth is refused.
    if (depth > VMS_MAX_DEPTH) {
        r->error = "containers nested too deeply";
        return false;
    }
    char c = *r->p;
    // vms_parse_sig stops at the end of the text by itself, so this is reached only for an element
    // that is missing, as in "E" or "A.".
    if (c == '\0') {
        r->error = "missing element type";
        return false;
    }
    // Tested before the cursor moves on, because read_type_name must find the opening delimiter
    // under it.
    if (c == '|' || c == '!') {
        it->kind = VMS_EXTN;
        return read_type_name(r, &it->tname);
    }
    if (depth > 0 && (c == '*')) {
        r->error = "'*' as an element type";
        return false;
    }
    r->p++;
    switch (c) {
    case 'E': return read_container(r, it, VMS_SET, depth);
    case 'L': return read_container(r, it, VMS_LIST, depth);
    case 'A': return read_array(r, it, depth);
    case 'a': it->kind = VMS_ARRAY; it->any = true; return true;
    case 'e': it->kind = VMS_SET; it->any = true; return true;
    case 'l': it->kind = VMS_LIST; it->any = true; return true;
    case '*': it->kind = VMS_VARIADIC; return true;
    default: break;
    }
    it->kind = scalar_kind(c);
    if (it->kind == VMS_NONE) {
        r->error = std::string("unknown type letter '") + c + "'";
        return false;
    }
    return true;
}

/* The result prefix "name:" or "|name|:" ("!name!:"); nothing when the
 * text has none. */
bool read_result_prefix(sigreader *r, vms_sig *out)
{
    // No item contains a ':', so the first one found anywhere must end a result prefix. Without
    // one the cursor stays put and the whole text is parameters.
    const char *colon = strchr(r->p, ':');
    if (!colon)
        return true;
    const char *start = r->p, *end = colon;
    if (*start == '|' || *start == '!') {
        // The length test keeps the single '|' of "|:" from counting as both the opening and the
        // closing delimiter.
        if (end - start < 2 || end[-1] != *start) {
            r->error = "misplaced ':'";
            return false;
        }
        start++;
        end--;
    }
    if (end == start) {
        r->error = "empty result type name";
        return false;
    }
    for (const char *q = start; q < end; q++)
        if (!type_name_char(*q)) {
            r->error = "bad character in the result type name";
            return false;
        }
    out->result_is_extn = 1;
    out->result_tname.assign(start, (size_t)(end - start));
    r->p = colon + 1;
    if (strchr(r->p, ':')) {
        r->error = "more than one ':'";
        return false;
    }
    return true;
}

std::string join_items(const std::vector<vms_item> &items, const char *sep)
{
    std::string s;
    for (size_t i = 0; i < items.size(); i++) {
        if (i)
            s += sep;
        s += vms_item_text(items[i]);
    }
    return s;
}

// An empty string means the function has no result to show. For a named type the pointer leads
// into f, so it must not outlive f.
const char *result_text(const vms_function &f)
{
    switch (f.result) {
    case VMS_INT: return "integer";
    case VMS_REAL: return "real";
    case VMS_STRING: return "string";
    case VMS_BOOL: return "boolean";
    case VMS_MPVAR: return "mpvar";
    case VMS_LINCTR: return "linctr";
    case VMS_EXTN: return f.sig.result_tname.empty() ? "?" : f.sig.result_tname.c_str();
    default: return "";
    }
}

} // namespace

// Returns 0, or -1 with the reason in *error when error is given. *out is reset first and again on
// failure, so a caller never sees half a parameter list. A null text counts as an empty one: no
// parameters and no result prefix.
int vms_parse_sig(const char *text, vms_sig *out, std::string *error)
{
    *out = vms_sig();
    sigreader r;
    r.p = text ? text : "";
    bool ok = read_result_prefix(&r, out);
    while (ok && *r.p) {
        // The check waits for the item after the '*', so "s*" passes and "*i" is refused when the
        // 'i' comes up.
        if (!out->params.empty() && out->params.back().kind == VMS_VARIADIC) {
            r.error = "'*' is not the last item";
            ok = false;
            break;
        }
        vms_item it;
        ok = read_item(&r, &it, 0);
        if (ok)
            out->params.push_back(it);
    }
    if (ok)
        return 0;
    if (error)
        *error = r.error;
    *out = vms_sig();
    return -1;
}

std::string vms_item_text(const vms_item &item)
{
    switch (item.kind) {
    case VMS_INT: return "integer";
    case VMS_REAL: return "real";
    case VMS_STRING: return "string";
    case VMS_BOOL: return "boolean";
    case VMS_MPVAR: return "mpvar";
    case VMS_LINCTR: return "linctr";
    case VMS_LINEXP: return "linear expression";
    case VMS_EXTN: return item.tname;
    case VMS_RANGE: return "range";
    case VMS_VARIADIC: return "...";
    default: break;
    }
    // Used for sets and lists. The array case tests elem and index itself, because "A.r" has any
    // set and yet must show its element: "array of real", against "array" for 'a'.
    bool any = item.any || item.elem.empty();
    std::string elem = item.elem.empty() ? std::string() : vms_item_text(item.elem[0]);
    switch (item.kind) {
    case VMS_SET: return any ? "set" : "set of " + elem;
    case VMS_LIST: return any ? "list" : "list of " + elem;
    case VMS_ARRAY:
        if (item.elem.empty())
            return "array";
        if (item.index.empty())
            return "array of " + elem;
        return "array (" + join_items(item.index, ",") + ") of " + elem;
    default: return "?";
    }
}

std::string vms_render_function(const vms_function &f)
{
    std::string s = f.name;
    if (!f.sig.params.empty())
        s += "(" + join_items(f.sig.params, ", ") + ")";
    const char *res = result_text(f);
    if (*res)
        s += std::string(": ") + res;
    return s;
}

// One line per overload in table order. Unusable ones are listed with their problem, although
// vms_choose skips them. A null or unknown name gives an empty string.
std::string vms_render_candidates(const vms_module *m, const char *name)
{
    std::string s;
    if (!m || !name)
        return s;
    for (const vms_function &f : m->functions) {
        if (f.name != name)
            continue;
        s += vms_render_function(f);
        if (!f.usable)
            s += " (unusable: " + f.problem + ")";
        s += "\n";
    }
    return s;
}
