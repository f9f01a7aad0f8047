/*
 * The field-names table of a record type in a compiled model: the loader
 * accepts a table of texts (or none at all) and refuses a file whose table
 * lies outside the data area or holds words that are no texts of the
 * model, before the field enumeration or the writers could read through
 * them.
 */
#include <gtest/gtest.h>

#ifdef VORLA_HAVE_BIMWRITER
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bimwriter.h"
#include "modelfixture.h"
#include "vlbimfmt.h"
#include "vlintrospect.h"
#include "vlloader.h"
#include "vlopcodes.h"
#include "vlrecord.h"

namespace {

// The codes of a model's own types start at 10, so this is its first and only one.
enum { REC = 10 };

// The loader takes the first two forms and must refuse the last three.
enum NamesForm { TEXTS, NONE, PLAIN_WORDS, DATA_REFS, TEXT_ITSELF };

/* A model with one record type R {a: integer, b: real} whose names table
 * has the given form. */
void write_model(const std::string &path, NamesForm form)
{
    bimwriter *w = bimw_create(0, 0, "rn", "", "");
    bimw_setcounts(w, 1, 0);
    uint32_t ftypes[2] = {BIMT_INTEGER, BIMT_REAL};
    uint32_t types = bimw_datawords(w, ftypes, 2);
    // NONE leaves this at 0, which stands for a record type without a names table.
    uint32_t names = 0;
    uint32_t texts[2] = {bimw_text(w, "a"), bimw_text(w, "b")};
    uint32_t plain[2] = {5, 9};
    switch (form) {
    case TEXTS:
        names = bimw_datarefs(w, texts, 2, BIMSECT_REFS);
        break;
    case NONE:
        break;
    case PLAIN_WORDS:
        // Two numbers stored as they are, without being marked as references, where the loader
        // expects references to texts.
        names = bimw_datawords(w, plain, 2);
        break;
    case DATA_REFS: {
        // These are proper references, but they lead to the words of the field types and not to
        // texts.
        uint32_t refs[2] = {types, types};
        names = bimw_datarefs(w, refs, 2, BIMSECT_REFS);
        break;
    }
    case TEXT_ITSELF:
        // The type definition then points straight at the characters of "a", one level short of a
        // table.
        names = texts[0];
        break;
    }
    uint32_t refs[2] = {types, names};
    // The number of fields, 2, is stored from bit 20 up, and refs gives the field types first and
    // the names second.
    bimw_symtypedef(w, "R", BIMK_TYPEDEF | REC, 0, BIMK_RECORD | (2u << 20), refs, 2);
    int lmain = bimw_newlabel(w);
    bimw_place(w, lmain);
    // The main subroutine is an empty header of two words, 8 bytes, and a return, so that the
    // names table is what decides whether the file loads.
    const uint32_t header[2] = {0, 0};
    bimw_opinline(w, 2, header, 8);
    bimw_op(w, (uint32_t)VLOP_RET);
    bimw_symsubr(w, "!zoumai", BIMK_SUBR, bimw_labelref(w, lmain), 0, 0);
    bimwopts o = {};
    EXPECT_EQ(bimw_writefile(w, &o, path.c_str()), 0) << bimw_error(w);
    bimw_destroy(w);
}

class RecordNames : public ::testing::Test {
  protected:
    std::string dir, path;
    void SetUp() override
    {
        ASSERT_EQ(TRNMinit(), 0);
        // mkdtemp writes the final name over the X's, so this has to be an array that can be
        // changed.
        char tmpl[] = "/tmp/vlrecnames_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/rn.bim";
    }
    void TearDown() override
    {
        EXPECT_EQ(TRNMfinish(), 0);
        // rmdir removes empty directories only, so the model file goes first.
        unlink(path.c_str());
        rmdir(dir.c_str());
    }
    TRNMmodel *load(NamesForm form, std::string *err)
    {
        // Each call writes the same path anew. The result is null if the file was refused, with
        // the messages left in err.
        write_model(path, form);
        TRNMmodel *m = nullptr;
        *err = modeltest::capture_stderr([&] { m = TRNMloadmod(path.c_str(), nullptr); });
        return m;
    }
    static std::vector<std::string> fields(TRNMmodel *m)
    {
        std::vector<std::string> out;
        const char *name = nullptr;
        int type = 0, num = 0;
        // The enumeration starts from position 0 and returns 0 at its end; the position in between
        // is handed back unchanged.
        for (int pos = 0; (pos = TRNMgetnextfield(m, pos, REC, &name, &type, &num)) != 0;)
            out.push_back(std::string(name) + "/" + std::to_string(type));
        return out;
    }
};

TEST_F(RecordNames, TextsOrNoTableAreAccepted)
{
    std::string err;
    TRNMmodel *m = load(TEXTS, &err);
    ASSERT_NE(m, nullptr) << err;
    EXPECT_EQ(fields(m), (std::vector<std::string>{"a/1", "b/2"}));
    // m is used again for the next model, so this one must be unloaded first.
    EXPECT_EQ(TRNMunloadmod(m), 0);

    m = load(NONE, &err);
    ASSERT_NE(m, nullptr) << err;
    // The type still has its two fields; without names the enumeration leaves them out.
    EXPECT_TRUE(fields(m).empty()) << "no names: nothing to enumerate";
    EXPECT_EQ(TRNMunloadmod(m), 0);
}

TEST_F(RecordNames, BrokenTablesRefuseTheFile)
{
    const struct {
        const char *what;
        NamesForm form;
    } cases[] = {{"plain words", PLAIN_WORDS},
                 {"references into the data area", DATA_REFS},
                 {"a text instead of a table", TEXT_ITSELF}};
    for (const auto &c : cases) {
        std::string err;
        TRNMmodel *m = load(c.form, &err);
        EXPECT_EQ(m, nullptr) << c.what;
        // The message is checked as well, since a file that is missing or broken elsewhere would
        // give a null model too.
        EXPECT_NE(err.find("User type data corrupted"), std::string::npos) << c.what << ": " << err;
        if (m)
            TRNMunloadmod(m);
    }
}

} // namespace

#else
// A build without the writer fails here instead of passing with these tests left out.
TEST(RecordNames, NeedsTheBimWriter) { FAIL() << "built without the BIM writer (compiler/bimwriter)"; }
#endif
