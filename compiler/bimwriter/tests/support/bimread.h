/*
 * A small BIM reader for the writer's tests, written from the file layout
 * alone and sharing no code with the writer or the runtime: it parses a
 * file of either byte order into its parts (header words, text block, data
 * sections, code words in host order, symbol entries, trailer), decoding
 * coded blocks itself, so that tests compare what was written with what
 * a reader finds.
 */
#ifndef BIMREAD_H
#define BIMREAD_H

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

namespace br {

struct Sect {
    uint32_t kind;
    std::vector<uint32_t> words;
    std::vector<double> reals;
};

struct Sym {
    std::string name;
    uint32_t type;
    std::vector<uint32_t> words; /* every further word, reals as two words */
    double real = 0;
};

struct File {
    bool swapped = false;
    uint32_t h[16] = {};
    std::string text;
    std::vector<Sect> sects;
    std::vector<uint32_t> code;
    std::vector<Sym> syms;
    uint32_t sigword = 0;
    std::string digest;     /* the stored 16 bytes */
    size_t digestat = 0;    /* their position */
    size_t textend = 0;     /* end of the text block */
    size_t codeat = 0;      /* start of the code */
    std::string error;
};

struct Cursor {
    const std::string &b;
    size_t pos = 0;
    bool swap = false;
    bool fail = false;
    explicit Cursor(const std::string &s) : b(s) {}
    uint32_t word()
    {
        if (pos + 4 > b.size()) {
            fail = true;
            return 0;
        }
        unsigned char c[4];
        memcpy(c, b.data() + pos, 4);
        pos += 4;
        /* host is little-endian (i386); a file in the other order is big */
        return swap ? (uint32_t)c[0] << 24 | c[1] << 16 | c[2] << 8 | c[3]
                    : (uint32_t)c[3] << 24 | c[2] << 16 | c[1] << 8 | c[0];
    }
    double real()
    {
        unsigned char c[8];
        if (pos + 8 > b.size()) {
            fail = true;
            return 0;
        }
        memcpy(c, b.data() + pos, 8);
        pos += 8;
        if (swap)
            for (int i = 0; i < 4; i++)
                std::swap(c[i], c[7 - i]);
        double d;
        memcpy(&d, c, 8);
        return d;
    }
    std::string bytes(size_t n)
    {
        if (pos + n > b.size()) {
            fail = true;
            return std::string();
        }
        std::string s = b.substr(pos, n);
        pos += n;
        return s;
    }
};

/* One coded block; key17 the masking key or null. */
inline std::string decode_block(Cursor &c, size_t expected, const unsigned char *key17)
{
    std::string cnt = c.bytes(4);
    if (c.fail)
        return std::string();
    const unsigned char *q = (const unsigned char *)cnt.data();
    int32_t count = (int32_t)((uint32_t)q[0] | q[1] << 8 | q[2] << 16 | (uint32_t)q[3] << 24);
    bool fixed = count < 0;
    size_t mag = (size_t)(fixed ? -(int64_t)count : count);
    std::string blk = c.bytes(mag);
    if (c.fail || mag < 3)
        return std::string();
    int nsym = (unsigned char)blk[0] + 1;
    std::string table = blk.substr(1, (size_t)nsym);
    for (int i = 0; key17 && i < nsym; i++)
        table[(size_t)i] = (char)(table[(size_t)i] ^ key17[i % 17]);
    size_t bitpos = 8 * (1 + (size_t)nsym), nbits = 8 * mag;
    auto bit = [&](int &v) {
        if (bitpos >= nbits)
            return false;
        v = ((unsigned char)blk[bitpos / 8] >> (bitpos % 8)) & 1;
        bitpos++;
        return true;
    };
    int width = 1;
    while ((1 << width) < nsym)
        width++;
    std::string out;
    while (out.size() < expected) {
        int s = 0, v;
        if (fixed) {
            for (int i = 0; i < width; i++) {
                if (!bit(v))
                    return out;
                s = s << 1 | v;
            }
        } else {
            int k = 0;
            for (;;) {
                if (!bit(v))
                    return out;
                if (v)
                    break;
                k++;
            }
            int val = 0;
            for (int i = 0; i < k; i++) {
                if (!bit(v))
                    return out;
                val |= v << i;
            }
            s = (1 << k) - 1 + val;
        }
        if (s >= nsym)
            return out;
        out += table[(size_t)s];
    }
    return out;
}

inline std::string text_at(const File &f, uint32_t ref)
{
    if (ref == 0 || (ref & 3) || ref / 4 - 1 >= f.text.size())
        return "<bad>";
    return std::string(f.text.c_str() + ref / 4 - 1);
}

/* Code words in host order, converted from the other order by the
 * code-word rules. */
inline std::vector<uint32_t> convert_code(const std::string &raw, bool swap)
{
    std::string b = raw;
    Cursor c(b);
    std::vector<uint32_t> out;
    while (c.pos + 4 <= b.size()) {
        c.swap = swap;
        uint32_t w = c.word();
        out.push_back(w);
        uint32_t op = w & 0xFF, kind = w & 0x300, n = w >> 16;
        if ((op & 0xF8) == 0x38)
            continue;
        if ((op & 0xFC) == 0xAC && kind == 0) {
            for (uint32_t i = 0; i < n; i++) {
                c.swap = swap && op == 174;
                if (swap && op == 175 && i % 2 == 0 && i + 1 < n) {
                    double d = (c.swap = true, c.real());
                    uint32_t h[2];
                    memcpy(h, &d, 8);
                    out.push_back(h[0]);
                    out.push_back(h[1]);
                    i++;
                    continue;
                }
                out.push_back(c.word());
            }
        } else if (kind == 0x100 || kind == 0x200) {
            out.push_back(c.word());
        } else if (kind == 0x300) {
            double d = c.real();
            uint32_t h[2];
            memcpy(h, &d, 8);
            out.push_back(h[0]);
            out.push_back(h[1]);
        }
    }
    return out;
}

inline bool read_symbol(Cursor &c, File &f, bool first_pass, bool package)
{
    size_t at = c.pos;
    Sym s;
    s.name = text_at(f, c.word());
    s.type = c.word();
    uint32_t kind = s.type & 0x1F000, code = s.type & 0xFFF;
    if (first_pass) {
        if (s.name[0] != '!' || (kind != 0x7000 && s.type != 1)) {
            c.pos = at;
            return false;
        }
        s.words.push_back(c.word());
        if (kind == 0x7000)
            s.words.push_back(c.word());
    } else if (kind == 0 && code == 2) {
        s.real = c.real();
    } else if (kind == 0x8000) {
        if (s.name[0] == '%')
            s.words.push_back(c.word());
        uint32_t d = c.word();
        s.words.push_back(d);
        uint32_t st = d & 0x1F000;
        int n = st == 0x2000 || st == 0xB000 ? 1 : st == 0xA000 ? 2 : 0;
        for (int i = 0; i < n; i++)
            s.words.push_back(c.word());
    } else {
        int n = kind == 0x5000 ? 3
                : (kind == 0x2000 && package && (s.type >> 20) == 0) ? 2 : 1;
        for (int i = 0; i < n; i++)
            s.words.push_back(c.word());
    }
    f.syms.push_back(s);
    return true;
}

/* Parse a whole file; false with f.error on any inconsistency. key17: the
 * masking key, needed for coded blocks of a masked file. */
inline bool parse(const std::string &b, File &f, const unsigned char *key17 = nullptr)
{
    Cursor c(b);
    uint32_t magic = c.word();
    if (magic == 0x1FC55B65u) {
        f.swapped = c.swap = true;
    } else if (magic != 0x655BC51Fu) {
        f.error = "magic";
        return false;
    }
    f.h[0] = 0x655BC51Fu;
    for (int i = 1; i < 14; i++)
        f.h[i] = c.word();
    bool v6 = f.h[2] / 1000 == 6;
    f.h[14] = v6 ? c.word() : 1;
    f.h[15] = v6 ? c.word() : 0;
    bool plain = f.h[14] & 1;
    const unsigned char *key = (f.h[14] & 8) ? key17 : nullptr;
    f.text = plain ? c.bytes(f.h[5]) : decode_block(c, f.h[5], key);
    if (f.text.size() != f.h[5] || f.text.empty() || f.text.back() != 0) {
        f.error = "text block";
        return false;
    }
    f.textend = c.pos;
    for (uint32_t i = 0; i < f.h[6]; i++) {
        Sect s;
        s.kind = c.word();
        uint32_t n = c.word();
        for (uint32_t k = 0; k < n; k++) {
            if (s.kind == 2)
                s.reals.push_back(c.real());
            else
                s.words.push_back(c.word());
        }
        f.sects.push_back(s);
    }
    f.codeat = c.pos;
    if (f.h[9]) {
        std::string raw = plain ? c.bytes(f.h[9]) : decode_block(c, f.h[9], key);
        if (raw.size() != f.h[9]) {
            f.error = "code";
            return false;
        }
        f.code = convert_code(raw, f.swapped);
    }
    bool package = (f.h[1] >> 30) == 1;
    uint32_t n = 0;
    while (n < f.h[12] && read_symbol(c, f, true, package))
        n++;
    for (; n < f.h[12]; n++)
        read_symbol(c, f, false, package);
    if (f.h[2] >= 5004) {
        f.sigword = c.word();
        f.digestat = c.pos;
        f.digest = c.bytes(16);
    }
    if (c.fail) {
        f.error = "short";
        return false;
    }
    if (c.pos != b.size()) {
        f.error = "trailing";
        return false;
    }
    return true;
}

inline const Sym *find(const File &f, const std::string &name)
{
    for (const Sym &s : f.syms)
        if (s.name == name)
            return &s;
    return nullptr;
}

} // namespace br

#endif
