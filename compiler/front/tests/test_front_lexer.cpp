/*
 * The lexer on its own: token kinds and texts for the number edge cases of
 * the runtime tokenizer's rules, two-character operators, block closers,
 * the line-break flag, token ends, and the deferred lexical messages.
 */
#include <gtest/gtest.h>

#include <string>

#include "front_support.h"

// Lexes a source and writes its tokens as one line of text, so that a whole token sequence can be
// compared at once. Integers get the prefix i, reals r, names id: and strings s:, while other
// kinds show their spelling. A slash stands before a token that follows a line break. The token
// list and the held messages stay in lx for further checks.
static std::string tokens_of(const std::string &src, vf_lexout *lx, vf_diag *d)
{
    vf_lex("l.vrl", nullptr, src.data(), src.size(), nullptr, d, lx);
    std::string out;
    for (const vf_token &t : lx->toks) {
        if (!out.empty())
            out += ' ';
        // The mark is left out for the first token and the end of file, whatever their flag.
        if (t.brk && &t != &lx->toks[0] && t.kind != T_EOF)
            out += "/ ";
        switch (t.kind) {
        case T_INT: out += "i" + std::to_string(t.ival); break;
        case T_REAL: {
            char b[40];
            // 17 digits are enough to tell any two doubles apart, which is why 0.1 appears as
            // 0.10000000000000001.
            snprintf(b, sizeof b, "r%.17g", t.rval);
            out += b;
            break;
        }
        case T_IDENT: out += "id:" + t.text; break;
        case T_STRING: out += "s:" + t.text; break;
        default: out += vf_token_spelling(t.kind);
        }
    }
    return out;
}

TEST(FrontLexer, TokenTable)
{
    // A dot joins a number only if neither a second dot nor a letter follows: `1..5' is a range
    // and `1.e3' is 1, a dot and a name, but `3.' is a real. 2147483648 no longer fits 32 signed
    // bits and becomes a real. The line break inside a block comment still counts, so v gets a
    // slash.
    static const struct {
        const char *src, *toks;
    } cases[] = {
        {"1..5", "i1 .. i5 end of file"},
        {"1.e3 12abc x_1.", "i1 . id:e3 i12 id:abc id:x_1 . end of file"},
        {"3. .5 0.1 1E+2 2147483647 2147483648",
         "r3 r0.5 r0.10000000000000001 r100 i2147483647 r2147483648 end of file"},
        {"a:=b::c+=d-=e<>f<=g>=h..i", "id:a := id:b :: id:c += id:d -= id:e <> id:f <= id:g >= id:h .. id:i end of file"},
        {"end-if end-do end-initialisations end", "end-if end-do end-initializations id:end end of file"},
        {"x\ny ;z\r\n\r\nw (! a\n b !) v", "id:x / id:y ; id:z / id:w / id:v end of file"},
        {"And and IN in", "id:And and id:IN in end of file"},
    };
    for (const auto &c : cases) {
        vf_lexout lx;
        vf_diag d;
        EXPECT_EQ(tokens_of(c.src, &lx, &d), c.toks) << c.src;
        EXPECT_TRUE(lx.msgs.empty()) << c.src;
    }
}

TEST(FrontLexer, PositionsAndEnds)
{
    vf_lexout lx;
    vf_diag d;
    tokens_of("ab := \"x\ny\" +\n  12", &lx, &d);
    ASSERT_EQ(lx.toks.size(), 6u);
    EXPECT_EQ(lx.toks[0].col, 1);
    EXPECT_EQ(lx.toks[0].ecol, 3);
    EXPECT_EQ(lx.toks[2].line, 1);
    EXPECT_EQ(lx.toks[2].col, 7);
    EXPECT_EQ(lx.toks[2].eline, 2);
    EXPECT_EQ(lx.toks[2].ecol, 3);
    EXPECT_EQ(lx.toks[3].line, 2);
    EXPECT_EQ(lx.toks[3].col, 4);
    EXPECT_EQ(lx.toks[4].line, 3);
    EXPECT_EQ(lx.toks[4].col, 3);
    EXPECT_EQ(lx.toks[4].brk, 1);
}

TEST(FrontLexer, MessagesWaitForTheParser)
{
    vf_lexout lx;
    vf_diag d;
    EXPECT_EQ(tokens_of("a $ b\nc \"\\400", &lx, &d), "id:a invalid input id:b / id:c s: end of file");
    EXPECT_TRUE(d.msgs.empty());
    ASSERT_EQ(lx.msgs.size(), 3u);
    // The first call hands over one of the three held messages, and -1 releases the rest. Octal
    // 400 is 256, more than a byte holds, hence E-102.
    vf_lex_flush(&lx, &d, 1);
    ASSERT_EQ(d.msgs.size(), 1u);
    vf_lex_flush(&lx, &d, -1);
    /* the unfinished string is reported at its quote, before its bad escape */
    EXPECT_EQ(compact_messages(d), "E-104 (1,3) Unexpected character `$'\n"
                                   "E-101 (2,3) Unfinished string\n"
                                   "E-102 (2,4) Invalid character\n");
}
