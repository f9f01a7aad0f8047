/*
 * Test fixtures for message catalogues: a scratch directory under /tmp,
 * catalogues compiled at test time by GNU msgfmt from .po text, and helpers
 * to read and patch the 32-bit words of a catalogue so that tests can make
 * lying copies of a real file. Header-only, so test binaries that do not
 * use it are not affected.
 */
#ifndef VORLA_TEST_MO_FIXTURE_H
#define VORLA_TEST_MO_FIXTURE_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace mofix {

inline std::string make_tempdir()
{
    char name[] = "/tmp/trnnls-mo-XXXXXX";
    return mkdtemp(name) ? name : "";
}

inline void remove_tree(const std::string &dir)
{
    if (dir.rfind("/tmp/trnnls-mo-", 0) == 0)
        (void)!system(("rm -rf '" + dir + "'").c_str());
}

inline bool write_file(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

inline std::string read_file(const std::string &path)
{
    std::string bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, got);
    fclose(f);
    return bytes;
}

/* A .po string literal for text (bytes above 0x7f pass through). */
inline std::string po_quote(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

inline std::string po_header(const std::string &charset)
{
    return "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=" + charset +
           "\\nContent-Transfer-Encoding: 8bit\\n\"\n\n";
}

inline std::string po_entry(const std::string &id, const std::string &str)
{
    return "msgid " + po_quote(id) + "\nmsgstr " + po_quote(str) + "\n\n";
}

inline std::string po_entries(const std::vector<std::pair<std::string, std::string>> &pairs)
{
    std::string po;
    for (const auto &p : pairs)
        po += po_entry(p.first, p.second);
    return po;
}

/* Compiles po text with msgfmt in dir; the catalogue's bytes, or empty when
 * msgfmt failed (its messages are shown then, and only then). */
inline std::string msgfmt(const std::string &dir, const std::string &po, bool big_endian = false)
{
    std::string popath = dir + "/in.po", mopath = dir + "/out.mo";
    if (!write_file(popath, po))
        return "";
    std::string cmd = "msgfmt ";
    cmd += big_endian ? "--endianness=big" : "--endianness=little";
    std::string errpath = dir + "/msgfmt.err";
    cmd += " -o '" + mopath + "' '" + popath + "' 2>'" + errpath + "'";
    remove(mopath.c_str());
    int rc = system(cmd.c_str());
    std::string errors = read_file(errpath);
    remove(errpath.c_str());
    if (rc != 0) {
        fprintf(stderr, "msgfmt failed:\n%s", errors.c_str());
        return "";
    }
    std::string bytes = read_file(mopath);
    remove(popath.c_str());
    remove(mopath.c_str());
    return bytes;
}

/* Writes a catalogue as dir/lang/LC_MESSAGES/domain.mo. */
inline bool install(const std::string &dir, const std::string &lang, const std::string &domain,
                    const std::string &bytes)
{
    std::string path = dir + "/" + lang;
    mkdir(path.c_str(), 0755);
    path += "/LC_MESSAGES";
    mkdir(path.c_str(), 0755);
    return write_file(path + "/" + domain + ".mo", bytes);
}

/* Little-endian words of a catalogue made with --endianness=little. */
inline uint32_t word(const std::string &mo, size_t offset)
{
    uint32_t w = 0;
    for (int i = 3; i >= 0; i--)
        w = w << 8 | (unsigned char)mo[offset + i];
    return w;
}

inline void set_word(std::string &mo, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        mo[offset + i] = (char)(value >> (8 * i));
}

/* Offsets of the (length, offset) pair of source text i and translation i. */
inline size_t src_pair(const std::string &mo, uint32_t i) { return word(mo, 12) + 8 * i; }
inline size_t tr_pair(const std::string &mo, uint32_t i) { return word(mo, 16) + 8 * i; }

} // namespace mofix

#endif
