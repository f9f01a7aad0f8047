/*
 * The form file's reader (Expat, whole document into a tree of elements)
 * and writer. The windows-1252 tables come from the text library's code
 * page, built once: the reader gives them to Expat as the decoding of that
 * encoding, the writer uses the inverse to encode texts.
 */
#include "tad_formfile.h"

#include <expat.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "trnnls.h"

namespace tadform {

// Returns the first attribute of that name, or null when there is none, so a caller can tell an
// absent attribute from an empty one. The pointer leads into this element and lasts only as long
// as attrs is left unchanged.
const std::string *Element::attr(const char *n) const
{
    for (const auto &a : attrs)
        if (a.first == n)
            return &a.second;
    return nullptr;
}

// Looks at direct children only, not deeper descendants, and keeps document order. The pointers go
// stale if children is changed or the element is destroyed.
std::vector<const Element *> Element::all(const char *n) const
{
    std::vector<const Element *> out;
    for (const auto &c : children)
        if (c.name == n)
            out.push_back(&c);
    return out;
}

namespace {

/* windows-1252: byte 0x80-0xFF to code point (-1 undefined), and back */
struct Cp1252 {
    // Indexed by byte - 0x80; bytes below 0x80 are ASCII and need no entry.
    int decode[128];
    std::map<unsigned, unsigned char> encode;
};

const Cp1252 &cp1252()
{
    // Filled by the first caller under call_once, then only read, so threads can share it without
    // a lock.
    static Cp1252 t;
    static std::once_flag once;
    std::call_once(once, [] {
        TNLSinit();
        int enc = TNLSgetencid("windows-1252");
        if (enc < 0)
            enc = TNLSgetencid("cp1252");
        // Without a usable encoding each entry stays -1 and the inverse map stays empty; the
        // writer then emits a numeric reference for every character beyond ASCII.
        for (int b = 0x80; b < 0x100; b++) {
            t.decode[b - 0x80] = -1;
            if (enc < 0)
                continue;
            char in[1] = {(char)b};
            int len = 0;
            const char *u = TNLSconvstrfrom(enc, in, 1, &len);
            if (!u || len <= 0)
                continue;
            const char *cur = u;
            int cp = TNLSutf8tocode(&cur, u + len);
            // Accepts a byte only if it converts to exactly one code point. U+FFFD is refused, so
            // the inverse map can never turn a replacement character into a real byte.
            if (cp <= 0 || cur != u + len || cp == 0xFFFD)
                continue;
            t.decode[b - 0x80] = cp;
            t.encode[(unsigned)cp] = (unsigned char)b;
        }
        TNLSfinish();
    });
    return t;
}

// Expat calls this for encodings it does not build in, windows-1252 among them, so the files of
// writeDocument are read through this table.
int XMLCALL unknown_encoding(void *, const XML_Char *name, XML_Encoding *info)
{
    if (strcasecmp(name, "windows-1252") != 0 && strcasecmp(name, "cp1252") != 0)
        return XML_STATUS_ERROR;
    const Cp1252 &t = cp1252();
    for (int b = 0; b < 0x80; b++)
        info->map[b] = b;
    // A -1 tells Expat that the byte is invalid, and a document containing it fails to parse.
    for (int b = 0x80; b < 0x100; b++)
        info->map[b] = t.decode[b - 0x80];
    info->data = nullptr;
    // No converter is needed because no entry is below -1, the values by which Expat marks
    // multi-byte sequences.
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

struct Builder {
    Element root;
    // The open elements, root first. Adding a child may reallocate its parent's children, but
    // those earlier siblings are already closed and off the path, so the pointers kept here stay
    // valid.
    std::vector<Element *> path;
    bool started = false;
};

void XMLCALL on_start(void *user, const XML_Char *name, const XML_Char **atts)
{
    Builder *b = (Builder *)user;
    Element *e;
    if (!b->started) {
        b->started = true;
        e = &b->root;
    } else {
        Element *parent = b->path.back();
        parent->children.emplace_back();
        e = &parent->children.back();
    }
    e->name = name;
    // Expat passes names and values alternately, ended by a null name.
    for (int i = 0; atts[i]; i += 2)
        e->attrs.emplace_back(atts[i], atts[i + 1]);
    b->path.push_back(e);
}

void XMLCALL on_end(void *user, const XML_Char *)
{
    ((Builder *)user)->path.pop_back();
}

/* Expat's parser over chunks; the tree is kept only when all parsed. */
struct Parser {
    Builder b;
    XML_Parser p;
    Parser() : p(XML_ParserCreate(nullptr))
    {
        if (!p)
            return;
        // Expat keeps the address of b, so a Parser must stay where it was constructed.
        XML_SetUserData(p, &b);
        XML_SetElementHandler(p, on_start, on_end);
        XML_SetUnknownEncodingHandler(p, unknown_encoding, nullptr);
    }
    ~Parser()
    {
        if (p)
            XML_ParserFree(p);
    }
    bool feed(const char *data, size_t n, bool last)
    {
        return p && XML_Parse(p, data, (int)n, last) != XML_STATUS_ERROR;
    }
    int finish(Element *root)
    {
        // The name is checked before the move, so the caller's root is left untouched on failure.
        if (b.root.name != "tad_head")
            return ReadNotParsed;
        *root = std::move(b.root);
        return ReadOk;
    }
};

} // namespace

int parseText(const std::string &bytes, Element *root)
{
    Parser ps;
    if (!ps.feed(bytes.data(), bytes.size(), true))
        return ReadNotParsed;
    return ps.finish(root);
}

int readFile(const char *path, Element *root)
{
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return ReadCannotOpen;
    Parser ps;
    char buf[8192];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        // A read error is tested first, so a negative count never reaches the parser. At the end
        // of the file an empty last chunk is fed, which lets Expat report a document that stops
        // halfway.
        if (n < 0 || !ps.feed(buf, (size_t)n, n == 0)) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
    }
    close(fd);
    return ok ? ps.finish(root) : (int)ReadNotParsed;
}

long long intAttr(const Element &e, const char *name, long long absent, bool *ok)
{
    const std::string *v = e.attr(name);
    if (!v || v->empty())
        return absent;
    size_t i = (*v)[0] == '-' ? 1 : 0;
    long long n = 0;
    // At least one digit is required, so a lone "-" is refused. Ten digits at most, leading zeros
    // included, keep n far from overflowing.
    bool good = i < v->size() && v->size() - i <= 10;
    for (size_t k = i; good && k < v->size(); k++) {
        if ((*v)[k] < '0' || (*v)[k] > '9')
            good = false;
        else
            n = n * 10 + ((*v)[k] - '0');
    }
    // The range runs from -2147483648 to 4294967295, covering both signed and unsigned 32-bit
    // values.
    if (good && (i ? n > 0x80000000LL : n > 0xFFFFFFFFLL))
        good = false;
    if (!good) {
        // ok is only ever cleared, never set, so one flag set to true beforehand can collect the
        // outcome of several calls.
        if (ok)
            *ok = false;
        return absent;
    }
    return i ? -n : n;
}

std::string textAttr(const Element &e, const char *name)
{
    const std::string *v = e.attr(name);
    return v ? *v : std::string();
}

// Indexed by class code. Entry 13 only holds the place: className and classCode treat the scroll
// bar separately, and plain "SCROLL" gives code 0.
static const char *const kClassNames[] = {
    "UNKNOWN", "BUTTON", "BROWSER", "CANVAS", "CHECKBOX", "DROPLIST",
    "EDITOR",  "GROUP",  "INPUT",   "LIST",   "MULTILIST", "PROGRESS",
    "RADIO",   "SCROLL", "TAB",     "TEXT",   "TREE",      "WINDOW"};

const char *className(int code, bool vertical)
{
    if (code == 13)
        return vertical ? "SCROLLV" : "SCROLLH";
    if (code < 1 || code > 17)
        return "UNKNOWN";
    return kClassNames[code];
}

int classCode(const std::string &name, bool *vertical)
{
    *vertical = false;
    if (name == "SCROLLV") {
        *vertical = true;
        return 13;
    }
    if (name == "SCROLLH")
        return 13;
    for (int c = 1; c <= 17; c++)
        if (c != 13 && name == kClassNames[c])
            return c;
    return 0;
}

int objectState(bool visible, bool disabled, bool sorted)
{
    // The 2 bit means enabled, the reverse of the parameter: visible, enabled and sorted gives 1 +
    // 2 + 8 = 11.
    return (visible ? 1 : 0) + (disabled ? 0 : 2) + (sorted ? 8 : 0);
}

// 16 and 32 record that a setting is present, 1 and 2 its value. Visible on with enabled off gives
// 17 + 32 = 49; with neither set the result is 0.
int groupState(int visible, int enabled)
{
    int s = 0;
    if (visible >= 0)
        s += 16 + (visible == 1 ? 1 : 0);
    if (enabled >= 0)
        s += 32 + (enabled == 1 ? 2 : 0);
    return s;
}

int surfaceWidth(int formWidth) { return std::max(0, formWidth - 2 * kFrameBorder); }

// Takes off both borders and the caption: 200 gives 200 - 8 - 26 = 166, and 30 gives 0.
int surfaceHeight(int formHeight) { return std::max(0, formHeight - 2 * kFrameBorder - kFrameCaption); }

std::string attrValue(const std::string &utf8)
{
    const Cp1252 &t = cp1252();
    std::string out;
    const char *cur = utf8.data(), *end = cur + utf8.size();
    while (cur < end) {
        unsigned char c = (unsigned char)*cur;
        if (c < 0x80) {
            cur++;
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            /* a literal line end or tab in a value reads back as a blank */
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += (char)c;
            }
            continue;
        }
        const char *start = cur;
        int cp = TNLSutf8tocode(&cur, end);
        // Stepping just one byte past bad input guarantees progress and lets decoding resume at
        // the next byte.
        if (cp <= 0 || cur == start) {
            cur = start + 1; /* not UTF-8: the replacement character */
            cp = 0xFFFD;
        }
        // U+00E9 becomes the single byte 0xE9, while U+4E2D, which the code page lacks, becomes
        // "&#20013;".
        auto it = t.encode.find((unsigned)cp);
        if (it != t.encode.end())
            out += (char)it->second;
        else
            out += "&#" + std::to_string(cp) + ";";
    }
    return out;
}

// blank adds a space after the closing quote to separate the next attribute; the last one before a
// bare ">" passes false.
static void attr(std::string &out, const char *name, const std::string &v, bool blank = true)
{
    out += name;
    out += "=\"";
    out += attrValue(v);
    out += blank ? "\" " : "\"";
}

static void attr(std::string &out, const char *name, long long v, bool blank = true)
{
    attr(out, name, std::to_string(v), blank);
}

std::string writeDocument(const Document &doc)
{
    // The declared encoding must match the bytes attrValue produces, or the reader would decode
    // them wrongly.
    std::string out = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                      "<tad_head CompactMode=\"1\" Language=\"English (United States)\" "
                      "LANGID=\"1033\">\n";
    const FormRecord &f = doc.form;
    out += "   <form ";
    attr(out, "name", f.name);
    attr(out, "title", f.title);
    attr(out, "width", f.width);
    attr(out, "height", f.height);
    attr(out, "posx", f.posx);
    attr(out, "posy", f.posy, false);
    out += ">\n";
    for (const ObjectRecord &o : doc.objects) {
        out += "      <object ";
        attr(out, "id", o.id);
        attr(out, "caption", o.caption);
        attr(out, "state", o.state);
        attr(out, "name", o.name);
        attr(out, "width", o.width);
        attr(out, "height", o.height);
        attr(out, "posx", o.posx);
        attr(out, "posy", o.posy);
        attr(out, "class", std::string(className(o.code, o.vertical)));
        out += "/>\n";
    }
    // Groups follow all objects inside the form element, and refer to their members by name, not
    // by id.
    for (const GroupRecord &g : doc.groups) {
        out += "      <group ";
        attr(out, "id", g.id);
        attr(out, "name", g.name);
        attr(out, "state", g.state);
        attr(out, "editorvisible", g.editorVisible ? 1 : 0, false);
        out += ">\n";
        for (const std::string &m : g.members) {
            out += "        <member ";
            attr(out, "name", m);
            out += "/>\n";
        }
        out += "      </group>\n";
    }
    out += "   </form>\n</tad_head>\n";
    return out;
}

} // namespace tadform
