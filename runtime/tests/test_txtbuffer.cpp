/*
 * The text data reader over buffer boundaries: the reader looks at the
 * input buffer itself and leaves CR, refills and the pushback byte to the
 * byte layer. The same data with CR LF and with LF line ends, shifted so
 * that every byte of it meets the end of a 2048-byte block once, must give
 * the same values and the same error location.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arrfixture.h"
#include "vltxtdata.h"
#include "vltypes.h"

using arrtest::ArrTest;

namespace {

class TxtBuffer : public ArrTest {
  protected:
    void SetUp() override
    {
        ArrTest::SetUp();
        ctx->flags &= ~(uint32_t)VLCTX_COMMAWARN;
    }
    /* Built-in 114 reading the items (label, type, reference) from name. */
    int read_items(const char *name, const std::vector<const char *> &labels,
                   const std::vector<uint32_t> &types, const std::vector<void *> &refs)
    {
        for (size_t k = 0; k < labels.size(); k++) {
            push_p(refs[k]);
            push_s(intern(labels[k]));
            push_i((int)types[k]);
        }
        push_s(intern(name));
        push_i((int)labels.size());
        return scfinit(ctx);
    }
    void put_block(const char *name, const std::string &text)
    {
        ASSERT_GE(vlopenfile(ctx, VLF_WRITE | VLF_BINARY, name), 0);
        vlwrite_bytes(ctx, text.data(), (int)text.size());
        ASSERT_EQ(vlclosefile(ctx, VLF_WRITE), 0);
    }
};

/* A padding comment of pad bytes, then entries with comments, tuples split
 * over lines, a lone CR (a blank), a comma and a failing last item. */
std::string data(int pad, const char *eol)
{
    std::string t = "!" + std::string((size_t)pad, 'x') + eol;
    t += std::string("a: [ (1) 11 ! one") + eol;
    t += std::string("(2)") + eol + eol + "22 \r (3" + eol + ") 33,";
    t += std::string("  ]") + eol + "s: [ 'p q' r" + eol + "]" + eol;
    t += std::string("b: ! next") + eol + "  2.5" + eol;
    return t;
}

} // namespace

TEST_F(TxtBuffer, LineEndsAndBlockBoundariesReadAlike)
{
    for (int pad = 1980; pad <= 2050; pad++) {
        std::string where[2];
        for (int form = 0; form < 2; form++) {
            put_block("mem:d", data(pad, form ? "\r\n" : "\n"));
            vlarray *a = newarr(VLTY_INT, {range(1, 3)});
            vlset *names = strings({});
            int32_t b = 0;
            std::string err = error_of([&] {
                EXPECT_EQ(read_items("mem:d", {"a", "s", "b"}, {0x2001, 0x3003, 0x1001},
                                     {a, names, &b}),
                          VLST_IO);
            });
            EXPECT_EQ(get_i(a, {1}) * 10000 + get_i(a, {2}) * 100 + get_i(a, {3}), 112233)
                << "pad " << pad << " form " << form;
            EXPECT_EQ(TRNMgetsetsize(names), 2) << "pad " << pad << " form " << form;
            size_t at = err.find("label `b' at (");
            ASSERT_NE(at, std::string::npos) << err;
            where[form] = err.substr(at, err.find(')', at) - at);
        }
        EXPECT_EQ(where[0], where[1]) << "pad " << pad;
        EXPECT_EQ(where[0].compare(0, 17, "label `b' at (10,"), 0) << where[0];
    }
}
