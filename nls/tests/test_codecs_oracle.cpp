// The built-in codecs against outside references: glibc iconv on every
// valid character (and on what each single-byte encoding refuses), and
// Python's codecs on ill-formed UTF-8, whose decoder replaces one maximal
// subpart at a time exactly as our codecs must (U+00B7 where Python's
// handler is asked for it, a question mark in every encoder).
#include "codec_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace codecfix;

/* Every scalar value from U+0000 to U+10FFFF, as UTF-8. */
static bytes all_scalars()
{
    bytes t;
    // The surrogate range is left out because it has no well-formed UTF-8. What remains is
    // 1,112,064 characters in about 4.4 million bytes, which still fits the int length that
    // nls_utf8_valid takes.
    for (unsigned cp = 0; cp <= 0x10FFFF; cp++)
        if (cp < 0xD800 || cp > 0xDFFF) put_utf8(t, cp);
    return t;
}

TEST(CodecOracle, UtfFamilyMatchesIconvOnAllScalars)
{
    bytes text = all_scalars();
    // Decoding id 0 goes from UTF-8 to UTF-8, so well-formed text must come out unchanged.
    EXPECT_EQ(convert(0, false, text), text);
    EXPECT_EQ(nls_utf8_valid(text.data(), (int)text.size()), 1);
    for (int id = 1; id <= 4; id++) {
        SCOPED_TRACE(nls_builtin[id].name);
        bytes ref;
        ASSERT_TRUE(iconv_all("UTF-8", iconv_name(id), text, &ref));
        // Strict mode turns a wrongly refused character into a result other than done, where
        // replacing mode would hide it in the output. ASCII growing fourfold in UTF-32 sets the
        // room.
        run enc = call(id, true, text, TNLS_CODEC_STRICT, text.size() * 4);
        EXPECT_EQ(enc.result, TNLS_CODEC_DONE);
        // A plain truth check keeps a failure from printing megabytes of binary text.
        EXPECT_TRUE(enc.out == ref);
        // The decoder is given iconv's bytes and not the encoder's, so matching errors in both
        // directions cannot cancel out.
        run dec = call(id, false, ref, TNLS_CODEC_STRICT, ref.size() * 2);
        EXPECT_EQ(dec.result, TNLS_CODEC_DONE);
        EXPECT_TRUE(dec.out == text);
    }
}

/* Each byte alone decodes as iconv decodes it, and is refused in strict
 * mode exactly where iconv refuses it; likewise each code point encodes. */
TEST(CodecOracle, SingleByteTablesMatchIconv)
{
    for (int id = 6; id <= 9; id++) {
        SCOPED_TRACE(nls_builtin[id].name);
        for (int b = 0; b < 256; b++) {
            bytes in(1, (char)b), ref;
            bool known = iconv_all(iconv_name(id), "UTF-8", in, &ref);
            // One byte becomes one character of at most four UTF-8 bytes, so room 8 cannot cause a
            // full output.
            run r = call(id, false, in, TNLS_CODEC_STRICT, 8);
            EXPECT_EQ(r.result, known ? TNLS_CODEC_DONE : TNLS_CODEC_INVALID) << "byte " << b;
            // A byte unknown to iconv must also become exactly one dot in replacing mode, as 81
            // does in CP1252.
            if (known) EXPECT_EQ(hex(r.out), hex(ref)) << "byte " << b;
            else EXPECT_EQ(hex(convert(id, false, in)), "C2B7") << "byte " << b;
        }
        // Every code point below 3000 hex is tried. From there the step doubles, giving 3000,
        // 6001, C003, 18007 and so on, a thin sample in which three-byte and four-byte characters
        // both occur.
        for (unsigned cp = 0; cp <= 0x10FFFF; cp = cp < 0x3000 ? cp + 1 : cp * 2 + 1) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            bytes in, ref;
            put_utf8(in, cp);
            bool known = iconv_all("UTF-8", iconv_name(id), in, &ref);
            run r = call(id, true, in, TNLS_CODEC_STRICT, 8);
            EXPECT_EQ(r.result, known ? TNLS_CODEC_DONE : TNLS_CODEC_INVALID) << "U+" << std::hex << cp;
            if (known) EXPECT_EQ(hex(r.out), hex(ref)) << "U+" << std::hex << cp;
            else EXPECT_EQ(hex(convert(id, true, in)), "3F") << "U+" << std::hex << cp;
        }
    }
}

/* Deterministic random texts made of the pieces that matter: ASCII, well
 * formed characters of every length, their truncations, and stray bytes. */
static std::vector<bytes> random_texts(int count)
{
    // These lie at the edges of the byte classes: ends of the continuation ranges, leads with a
    // restricted second byte, and bytes that never occur in UTF-8.
    static const unsigned char stray[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                          0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1,
                                          0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFB, 0xFC, 0xFF};
    // The list has values on both sides of the length changes at 80, 800 and 10000 hex, and the
    // neighbours of the surrogate gap, D7FF and E000.
    static const unsigned scalars[] = {0x41, 0x7F, 0x80, 0xB7, 0x7FF, 0x800, 0xD7FF, 0xE000,
                                       0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0x20AC};
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        // The multiplication wraps in unsigned arithmetic, which is well defined, so the fixed
        // seed yields the same texts on every run. The result comes from the upper bits because
        // the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::vector<bytes> texts;
    for (int i = 0; i < count; i++) {
        bytes t;
        int pieces = 1 + next(12);
        for (int p = 0; p < pieces; p++) {
            // Values 2 and 3 both reach the default branch, so about half of the pieces are
            // characters.
            switch (next(4)) {
            case 0: t += (char)('a' + next(26)); break;
            case 1: t += (char)stray[next(sizeof stray)]; break;
            default: {
                bytes c;
                put_utf8(c, scalars[next(sizeof scalars / sizeof scalars[0])]);
                // About one character in three is cut to between 1 byte and its full length. A
                // three-byte character may thus keep 1, 2 or all 3 bytes.
                t += next(3) == 0 ? c.substr(0, next((unsigned)c.size()) + 1) : c;
            }
            }
        }
        texts.push_back(t);
    }
    return texts;
}

// Each input line yields one output line: the dotted UTF-8 text, the offset of the first error or
// -1, then one field for each entry of encs. The handlers resume at e.end, so one call replaces
// one subpart. The x in front keeps an empty result from vanishing when the line is split at
// spaces, and upper() matches the case of hex().
static const char oracle_script[] =
    "import sys, codecs\n"
    "codecs.register_error('dot', lambda e: ('\\u00b7', e.end))\n"
    "codecs.register_error('qm', lambda e: ('?', e.end))\n"
    "encs = ['utf-16-le', 'utf-16-be', 'utf-32-le', 'utf-32-be', 'ascii', 'latin-1',\n"
    "        'iso8859-15', 'cp1252']\n"
    "out = open(sys.argv[2], 'w')\n"
    "for line in open(sys.argv[1]):\n"
    "    b = bytes.fromhex(line.strip())\n"
    "    try:\n"
    "        b.decode('utf-8'); first = -1\n"
    "    except UnicodeDecodeError as e:\n"
    "        first = e.start\n"
    "    q = b.decode('utf-8', 'qm')\n"
    "    f = ['x' + b.decode('utf-8', 'dot').encode('utf-8').hex(), str(first)]\n"
    "    f += ['x' + q.encode(n, 'replace').hex() for n in encs]\n"
    "    out.write(' '.join(f).upper() + '\\n')\n";

TEST(CodecOracle, IllFormedUtf8MatchesPythonMaximalSubparts)
{
    // This must be a writable array, because mkdtemp puts the final name over the X characters.
    char dir[] = "/tmp/trnnls-codecs-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string script = std::string(dir) + "/oracle.py", in = std::string(dir) + "/in.txt",
                out = std::string(dir) + "/out.txt";
    std::vector<bytes> texts = random_texts(3000);
    {
        // The unnamed stream is closed at the end of its statement and f at the end of the block.
        // Both files are therefore complete on disk before python3 starts.
        std::ofstream(script) << oracle_script;
        std::ofstream f(in);
        for (const bytes &t : texts) f << hex(t) << "\n";
    }
    std::string cmd = "python3 " + script + " " + in + " " + out + " 2>/dev/null";
    int rc = system(cmd.c_str());
    std::ifstream res(out);
    std::vector<std::string> lines;
    // All lines are read into memory first, so the files can be removed before the assertion,
    // which leaves the test on failure.
    for (std::string l; std::getline(res, l);) lines.push_back(l);
    unlink(script.c_str()), unlink(in.c_str()), unlink(out.c_str()), rmdir(dir);
    // The line count is checked as well as the exit status, since lines[i] is matched to texts[i]
    // by position.
    ASSERT_TRUE(rc == 0 && lines.size() == texts.size())
        << "python3 (scripts/install-deps installs it) did not run the codec oracle";

    // The order must be that of encs in the script, because the fields carry no names.
    static const int encoder_ids[] = {1, 2, 3, 4, 6, 7, 8, 9};
    int bad = 0;
    // Ten mismatches end the loop, so a broad failure does not print thousands of texts.
    for (size_t i = 0; i < texts.size() && bad < 10; i++) {
        std::istringstream fields(lines[i]);
        std::string dot, qm;
        long first;
        fields >> dot >> first;
        const bytes &t = texts[i];
        SCOPED_TRACE("text " + hex(t));
        if (hex(convert(0, false, t)) != dot.substr(1)) {
            bad++;
            ADD_FAILURE() << "UTF-8 codec";
        }
        /* strict: stops at Python's first error, everything before copied */
        run strict = call(0, false, t, TNLS_CODEC_STRICT, t.size() + 8);
        // -1 stands for no error on both sides, so a text that is well formed for Python must also
        // pass strict mode here.
        long stop = strict.result == TNLS_CODEC_INVALID ? (long)strict.used : -1;
        if (stop != first || strict.out != t.substr(0, strict.used)) {
            bad++;
            ADD_FAILURE() << "strict stop " << stop << " want " << first;
        }
        for (int id : encoder_ids) {
            // The field is read for every id, even after a mismatch, or the later encoders would
            // be compared with the wrong column.
            fields >> qm;
            if (hex(convert(id, true, t)) != qm.substr(1)) {
                bad++;
                ADD_FAILURE() << nls_builtin[id].name << " encoder";
            }
            // Only the Unicode encodings can be held to Python's error offset. A single-byte
            // encoder in strict mode also stops at a well-formed character it cannot map, which
            // may come before the first ill-formed byte.
            if (id <= 4) {
                run s = call(id, true, t, TNLS_CODEC_STRICT, t.size() * 4 + 8);
                long at = s.result == TNLS_CODEC_INVALID ? (long)s.used : -1;
                if (at != first) {
                    bad++;
                    ADD_FAILURE() << nls_builtin[id].name << " strict stop " << at;
                }
            }
        }
    }
    EXPECT_EQ(bad, 0);
}
