/*
 * Helpers for the codec tests: running one built-in codec over a byte
 * string with a guarded output buffer, hex texts for readable tables, and
 * glibc iconv as the reference converter. Header-only.
 */
#ifndef VORLA_TEST_CODEC_FIXTURE_H
#define VORLA_TEST_CODEC_FIXTURE_H

#include "nls_internal.h"

#include <iconv.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace codecfix {

typedef std::string bytes;

/* One call of a codec: output, result and input consumed. */
struct run {
    bytes out;
    int result;
    size_t used;
    bool guard_ok; /* nothing written at or past the returned output cursor */
};

inline nlscodec codec_of(int id, bool encode)
{
    return encode ? nls_builtin[id].encode : nls_builtin[id].decode;
}

/* Calls the codec once with room bytes of output (the rest of the buffer is
 * a guard zone that must stay untouched). */
inline run call(int id, bool encode, const bytes &in, int flags, size_t room)
{
    const size_t guard = 64;
    std::vector<char> buf(room + guard, (char)0xA5);
    /* Input in its own exact-size block, so reads past its end are caught. */
    std::vector<char> src(in.begin(), in.end());
    const char *s = src.data(), *send = src.data() + src.size();
    char *d = buf.data(), *dend = buf.data() + room;
    run r;
    r.result = codec_of(id, encode)(nls_builtin[id].state, &s, send, &d, dend, flags);
    r.out.assign(buf.data(), d);
    r.used = (size_t)(s - src.data());
    r.guard_ok = d >= buf.data() && d <= dend && s >= src.data() && s <= send;
    for (char *p = d; r.guard_ok && p < buf.data() + buf.size(); p++)
        if (*p != (char)0xA5) r.guard_ok = false;
    return r;
}

/* Converts all of in with plenty of room and flags 0. */
inline bytes convert(int id, bool encode, const bytes &in)
{
    run r = call(id, encode, in, 0, in.size() * 4 + 8);
    return r.out;
}

inline bytes unhex(const char *hex)
{
    bytes b;
    for (const char *p = hex; *p;) {
        if (*p == ' ') {
            p++;
            continue;
        }
        unsigned v;
        sscanf(p, "%2x", &v);
        b.push_back((char)v);
        p += 2;
    }
    return b;
}

inline std::string hex(const bytes &b)
{
    std::string h;
    char t[4];
    for (unsigned char c : b) {
        snprintf(t, sizeof t, "%02X", c);
        h += t;
    }
    return h;
}

inline void put_utf8(bytes &b, unsigned cp)
{
    if (cp < 0x80) {
        b += (char)cp;
    } else if (cp < 0x800) {
        b += (char)(0xC0 | cp >> 6);
        b += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        b += (char)(0xE0 | cp >> 12);
        b += (char)(0x80 | ((cp >> 6) & 0x3F));
        b += (char)(0x80 | (cp & 0x3F));
    } else {
        b += (char)(0xF0 | cp >> 18);
        b += (char)(0x80 | ((cp >> 12) & 0x3F));
        b += (char)(0x80 | ((cp >> 6) & 0x3F));
        b += (char)(0x80 | (cp & 0x3F));
    }
}

/* glibc iconv of all of in; false when iconv refuses it. */
inline bool iconv_all(const char *from, const char *to, const bytes &in, bytes *out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return false;
    std::vector<char> buf(in.size() * 4 + 16);
    std::vector<char> src(in.begin(), in.end());
    char *s = src.data(), *d = buf.data();
    size_t sl = src.size(), dl = buf.size();
    size_t rc = iconv(cd, &s, &sl, &d, &dl);
    iconv_close(cd);
    if (rc == (size_t)-1 || sl != 0) return false;
    out->assign(buf.data(), d);
    return true;
}

/* The iconv names of the built-in encodings (RAW has none). */
inline const char *iconv_name(int id)
{
    static const char *names[] = {"UTF-8",    "UTF-16LE",   "UTF-16BE",   "UTF-32LE",
                                  "UTF-32BE", 0,            "ANSI_X3.4-1968", "ISO-8859-1",
                                  "ISO-8859-15", "CP1252"};
    return names[id];
}

} // namespace codecfix

#endif
