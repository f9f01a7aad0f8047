/*
 * Fuzz target for the built-in codecs: every decoder and encoder of ids
 * 0-9 runs over the input in all four flag modes, once with ample room and
 * again in small and tight output pieces resumed from the returned cursors.
 * It checks the contract: cursors stay within their buffers and advance
 * only as the result allows, nothing is written past the output end (each
 * output piece is its own exact-size heap block, so the sanitizer sees any
 * overrun), results are the defined ones for the flags, the output does not
 * depend on how the room was cut, decoders write well-formed UTF-8, and
 * what an encoder writes decodes back without error.
 */
#include "nls_internal.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#define CHECK(cond)                                                                      \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            __builtin_trap();                                                            \
        }                                                                                \
    } while (0)

typedef struct outcome {
    std::string out;
    size_t used;
    int result;
} outcome;

/* One codec call into an exact-size block of room bytes, checked. */
static int call_checked(nlscodec codec, const char **s, const char *end, std::string *acc,
                        size_t room, int flags)
{
    char *block = (char *)malloc(room ? room : 1);
    CHECK(block);
    const char *s0 = *s;
    char *d = block;
    int r = codec(0, s, end, &d, block + room, flags);
    CHECK(*s >= s0 && *s <= end);
    CHECK(d >= block && d <= block + room);
    CHECK(r >= TNLS_CODEC_DONE && r <= TNLS_CODEC_INVALID);
    if (r == TNLS_CODEC_DONE) CHECK(*s == end);
    if (r == TNLS_CODEC_INCOMPLETE) CHECK((flags & TNLS_CODEC_MORE) && *s < end && end - *s <= 4);
    if (r == TNLS_CODEC_FULL) CHECK(*s < end && room - (size_t)(d - block) < 8);
    if (r == TNLS_CODEC_INVALID) CHECK((flags & TNLS_CODEC_STRICT) && *s < end);
    acc->append(block, d);
    free(block);
    return r;
}

/* Converts all it can in pieces of room bytes, resuming after each full. */
static outcome run_pieces(nlscodec codec, const std::string &in, size_t room, int flags)
{
    outcome o;
    const char *s = in.data(), *end = in.data() + in.size();
    for (;;) {
        size_t before = o.out.size();
        const char *was = s;
        o.result = call_checked(codec, &s, end, &o.out, room, flags);
        if (o.result != TNLS_CODEC_FULL) break;
        if (s == was && o.out.size() == before) {
            CHECK(room < 4);
            break; /* the next character cannot fit in so little room */
        }
    }
    o.used = (size_t)(s - in.data());
    return o;
}

static void check_codec(int id, bool encode, const std::string &in)
{
    nlscodec codec = encode ? nls_builtin[id].encode : nls_builtin[id].decode;
    bool utf8out = !encode || id == TNLS_ENC_UTF8;
    for (int flags = 0; flags < 4; flags++) {
        outcome whole = run_pieces(codec, in, in.size() * 4 + 8, flags);
        CHECK(whole.result != TNLS_CODEC_FULL);
        if (!(flags & TNLS_CODEC_STRICT)) CHECK(whole.result != TNLS_CODEC_INVALID);
        if (id == TNLS_ENC_RAW) CHECK(whole.out == in && whole.result == TNLS_CODEC_DONE);
        if (utf8out && id != TNLS_ENC_RAW)
            CHECK(nls_utf8_valid(whole.out.data(), (int)whole.out.size()));
        if (encode && id != TNLS_ENC_UTF8 && id != TNLS_ENC_RAW) {
            /* what an encoder writes is valid text of its encoding */
            std::string back;
            const char *s = whole.out.data();
            int r = call_checked(nls_builtin[id].decode, &s, s + whole.out.size(), &back,
                                 whole.out.size() * 2 + 8, TNLS_CODEC_STRICT);
            CHECK(r == TNLS_CODEC_DONE);
        }
        if (flags & TNLS_CODEC_STRICT) {
            /* strict output is the replacing output of the same prefix */
            outcome loose = run_pieces(codec, in.substr(0, whole.used), in.size() * 4 + 8,
                                       flags & ~TNLS_CODEC_STRICT);
            CHECK(loose.out == whole.out);
        }
        static const size_t rooms[] = {1, 2, 3, 4, 5, 7, 16};
        for (size_t room : rooms) {
            outcome cut = run_pieces(codec, in, room, flags);
            if (cut.result == TNLS_CODEC_FULL) continue; /* room below one character */
            CHECK(cut.out == whole.out && cut.used == whole.used && cut.result == whole.result);
        }
        /* tight: one byte short of the whole output */
        if (!whole.out.empty()) {
            std::string acc;
            const char *s = in.data();
            int r = call_checked(codec, &s, in.data() + in.size(), &acc, whole.out.size() - 1,
                                 flags);
            CHECK(r != TNLS_CODEC_DONE);
            CHECK(acc == whole.out.substr(0, acc.size()));
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1024) return 0;
    std::string in((const char *)data, size);
    for (int id = 0; id < NLS_BUILTIN_COUNT; id++) {
        check_codec(id, false, in);
        check_codec(id, true, in);
    }
    return 0;
}
