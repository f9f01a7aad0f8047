/*
 * The writer refuses programs the loader would refuse: one broken element
 * added to an otherwise valid sample at a time. With the explicit unchecked
 * option the same program is written anyway.
 */
#include <gtest/gtest.h>

#include <functional>

#include "sample.h"

namespace {

// One way to spoil the sample. add runs after sample::build has finished, so it can only append to
// a complete program; reason is matched as a substring, so it must be text that bimw_error really
// contains.
struct Fault {
    const char *what;
    std::function<void(bimwriter *)> add;
    const char *reason; /* part of bimw_error */
};

// The numbers depend on the size of the sample: its data area has 100 bytes, so a data reference
// to 104 lies outside and a 12-byte table at 96 would end at 108. The code is 22 words, 88 bytes,
// well short of 4096, and the two types use codes 10 and 11, which makes 12 the first one too
// many. When the sample grows, these must still fall outside.
const Fault kFaults[] = {
    {"text ref past the block",
     [](bimwriter *w) { bimw_symref(w, "s", BIMT_STRING, bim_textref(100000)); },
     "invalid reference"},
    {"data ref past the area",
     [](bimwriter *w) { bimw_symref(w, "v", BIMK_SCALAR | 1, bim_dataref(104)); },
     "invalid reference"},
    {"code ref past the code",
     [](bimwriter *w) { bimw_opref(w, 4, bim_coderef(4096)); }, "invalid reference"},
    {"null code ref in a model",
     [](bimwriter *w) { bimw_opref(w, 4, BIMREF_PKGNULL); }, "invalid reference"},
    {"global cell past the area",
     [](bimwriter *w) { bimw_opref(w, 45, bim_part2ref(BIMREF_GLOBAL, 2)); },
     "invalid reference"},
    {"label never placed",
     [](bimwriter *w) { bimw_opref(w, 12, bimw_labelref(w, bimw_newlabel(w))); },
     "label never placed"},
    {"unconvertible inline data",
     [](bimwriter *w) { bimw_opinline(w, 1, "abcd", 4); }, "unconvertible"},
    {"inline opcode without its data",
     [](bimwriter *w) { bimw_op(w, 174 | 3u << 16); }, "past the end"},
    {"constant of type code 7",
     [](bimwriter *w) { bimw_symint(w, "c", 7, 1); }, "not loadable"},
    {"table kind after the system entries",
     [](bimwriter *w) { bimw_symref(w, "t", BIMK_TABLE | 1, 0); }, "not loadable"},
    {"kind 0x6000", [](bimwriter *w) { bimw_symref(w, "k", 0x6000, 0); }, "not loadable"},
    {"integer constant with a real",
     [](bimwriter *w) { bimw_symreal(w, "r", BIMT_INTEGER, 1.0); }, "do not fit"},
    {"type 0 constant in a model",
     [](bimwriter *w) { bimw_symref(w, "z", 0, bimw_text(w, "{i")); }, "not loadable"},
    {"type beyond the table",
     [](bimwriter *w) { bimw_symtypedef(w, "U", BIMK_TYPEDEF | 12, 0, BIMK_SET | 1, nullptr, 0); },
     "beyond the type table"},
    {"record without its references",
     [](bimwriter *w) { bimw_symtypedef(w, "V", BIMK_TYPEDEF | 10, 0, BIMK_RECORD, nullptr, 0); },
     "references expected"},
    {"type structure 0x5000",
     [](bimwriter *w) { bimw_symtypedef(w, "W", BIMK_TYPEDEF | 10, 0, BIMK_SUBR, nullptr, 0); },
     "unknown structure"},
    {"table larger than its area",
     [](bimwriter *w) { bimw_systable(w, "!big", 1, bim_dataref(96), 12); }, "does not fit"},
    {"system entry without '!'",
     [](bimwriter *w) { bimw_sysint(w, "plain", 1); }, "without '!'"},
    {"entry without a name", [](bimwriter *w) { bimw_symint(w, "", 1, 0); }, "without a name"},
};

TEST(WriterCheck, RefusesWhatTheLoaderRefuses)
{
    for (const Fault &f : kFaults) {
        // A new sample for each fault, since an added element stays in the writer and would spoil
        // the next case too.
        bimwriter *w = sample::build();
        f.add(w);
        bimwopts o = {};
        EXPECT_TRUE(sample::write(w, o).empty()) << f.what;
        // Must be read before the second write, which concerns the same writer.
        EXPECT_NE(std::string(bimw_error(w)).find(f.reason), std::string::npos)
            << f.what << ": " << bimw_error(w);
        // The refused writer is written again as it stands, so a refusal must leave it usable.
        o.breaks = BIMW_BREAK_UNCHECKED;
        EXPECT_FALSE(sample::write(w, o).empty()) << f.what;
        bimw_destroy(w);
    }
}

// Forms that a model may not hold but a package may: the null code reference, a constant of type 0
// whose text describes a type, and an array symbol with two values.
TEST(WriterCheck, PackageForms)
{
    bimwriter *w = sample::build(nullptr, 1);
    bimw_opref(w, 4, BIMREF_PKGNULL);
    bimw_symref(w, "ps", 0, bimw_text(w, "{s"));
    bimw_symarray2(w, "pa", BIMK_ARRAY | 1, 0, 0);
    bimwopts o = {};
    EXPECT_FALSE(sample::write(w, o).empty()) << bimw_error(w);
    // Added only after the package has been written once, so the refusal can come from nothing but
    // this type text.
    bimw_symref(w, "pb", 0, bimw_text(w, "{x"));
    EXPECT_TRUE(sample::write(w, o).empty());
    EXPECT_NE(std::string(bimw_error(w)).find("type text"), std::string::npos);
    bimw_destroy(w);
    // Starts over because the first package now keeps its refused entry for good.
    w = sample::build(nullptr, 1);
    bimw_symref(w, "pc", BIMK_ARRAY | 1, 0); /* a package array takes two */
    EXPECT_TRUE(sample::write(w, o).empty());
    bimw_destroy(w);
}

} // namespace
