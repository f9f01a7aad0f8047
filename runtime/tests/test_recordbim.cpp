/*
 * Records end to end: a compiled model written with the BIM writer defines
 * two record types (the first holding an object of the test module
 * tmgood's type and a record of the second, defined after it); the real
 * loader lays them out and fixes up the field instructions, and the real
 * interpreter runs subroutines that read and write every kind of field of
 * a record handed to them. The module's objects live in the C heap, so a
 * leak or a double release inside records shows under the sanitizers.
 */
#include "test_paths.h"
#include <gtest/gtest.h>

#ifdef VORLA_HAVE_BIMWRITER
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bimwriter.h"
#include "modelfixture.h"
#include "vlbimfmt.h"
#include "vlbiserv.h"
#include "vlintrospect.h"
#include "vlloader.h"
#include "vlopcodes.h"
#include "vlrecord.h"
#include "vltypes.h"

namespace {

const std::string kDsoDir = std::string(VORLA_BINARY_DIR) + "/testdso";

// The opcode takes the low 16 bits and the parameter those above: parameter 124 adds 0x7C0000.
uint32_t op(int opcode, int param = 0)
{
    return (uint32_t)opcode | ((uint32_t)param << 16);
}

/* A field instruction of record type code, field number k. */
uint32_t fieldop(int opcode, uint32_t code, uint32_t k)
{
    // The type code starts at bit 8 and the field number at bit 20, so the opcode must fit in 8
    // bits and the type code in 12. Field 5 of type 11 gives 0x500B00 plus the opcode.
    return (uint32_t)opcode | (code << 8) | (k << 20);
}

/* Type codes: 10 tmgood's "tmobj", 11 P {n, x, s, b, o, q}, 12 Q {w, f}. */
enum { TOBJ = 10, TP = 11, TQ = 12 };

// These are the writer's references to the globals, used as instruction operands and in the symbol
// table, not the values of the globals.
struct Globals {
    uint32_t n, x, s, b, w, f, o, p;
};

void record_type(bimwriter *w, const char *name, uint32_t code, const std::vector<uint32_t> &types,
                 const std::vector<const char *> &names)
{
    // The names run parallel to the types. The field count is taken from the types, so both lists
    // must have the same length or the names table would not fit the definition.
    std::vector<uint32_t> texts;
    for (const char *n : names)
        texts.push_back(bimw_text(w, n));
    uint32_t refs[2] = {bimw_datawords(w, types.data(), (int)types.size()),
                        bimw_datarefs(w, texts.data(), (int)texts.size(), BIMSECT_REFS)};
    bimw_symtypedef(w, name, BIMK_TYPEDEF | code, 0,
                    BIMK_RECORD | ((uint32_t)types.size() << 20), refs, 2);
}

/* getall(r): every field into a global; setall(r): every field from
 * constants, the nested record's through the reference in field q. */
void subroutines(bimwriter *w, const Globals &g)
{
    const uint32_t header[2] = {1, 1};
    // The labels exist before their code is placed, so calls and symbols can refer to them
    // wherever the subroutines end up.
    int lget = bimw_newlabel(w), lset = bimw_newlabel(w), lmain = bimw_newlabel(w);
    bimw_place(w, lget);
    bimw_opinline(w, 2, header, 8);
    // Each field kind has its own read instruction, paired with the store for its global. The
    // boolean, read with FLDB, goes to its global as an integer; the text and the object both
    // travel as references.
    const struct {
        int fld;
        uint32_t k;
        int pop;
        uint32_t global;
    } reads[] = {{VLOP_FLDI, 0, VLOP_POPGI, g.n}, {VLOP_FLDD, 1, VLOP_POPGD, g.x},
                 {VLOP_FLDR, 2, VLOP_POPGR, g.s}, {VLOP_FLDB, 3, VLOP_POPGI, g.b},
                 {VLOP_FLDR, 4, VLOP_POPGR, g.o}};
    for (const auto &r : reads) {
        // The record is the subroutine's argument, local 1. The field instruction replaces it on
        // the stack by the field's value, which the pop then stores.
        bimw_op(w, op(VLOP_PUSHLR, 1));
        bimw_op(w, fieldop(r.fld, TP, r.k));
        bimw_opref(w, op(r.pop), r.global);
    }
    bimw_op(w, op(VLOP_PUSHLR, 1));
    // Reading field 5 of P leaves a reference to the inner record, so the next instruction has to
    // carry the type code of Q and Q's own field numbers.
    bimw_op(w, fieldop(VLOP_FLDR, TP, 5));
    bimw_op(w, fieldop(VLOP_FLDD, TQ, 0));
    bimw_opref(w, op(VLOP_POPGD), g.w);
    bimw_op(w, op(VLOP_PUSHLR, 1));
    bimw_op(w, fieldop(VLOP_FLDR, TP, 5));
    bimw_op(w, fieldop(VLOP_FLDB, TQ, 1));
    bimw_opref(w, op(VLOP_POPGI), g.f);
    bimw_op(w, op(VLOP_RET));

    bimw_place(w, lset);
    bimw_opinline(w, 2, header, 8);
    // A store needs the value first and the address of the field above it, so the constant is
    // pushed before the record. The same order holds for the fields below.
    bimw_opimm(w, op(VLOP_PUSHI), 41);
    bimw_op(w, op(VLOP_PUSHLR, 1));
    bimw_op(w, fieldop(VLOP_FLDADDRI, TP, 0));
    bimw_op(w, op(VLOP_STOREI));
    bimw_opreal(w, op(VLOP_PUSHD), 2.5);
    bimw_op(w, op(VLOP_PUSHLR, 1));
    bimw_op(w, fieldop(VLOP_FLDADDRD, TP, 1));
    bimw_op(w, op(VLOP_STORED));
    bimw_opref(w, op(VLOP_PUSHR), bimw_text(w, "hello"));
    bimw_op(w, op(VLOP_PUSHLR, 1));
    bimw_op(w, fieldop(VLOP_FLDADDRR, TP, 2));
    bimw_op(w, op(VLOP_STORER));
    bimw_opimm(w, op(VLOP_PUSHI), 1);
    bimw_op(w, op(VLOP_PUSHLR, 1));
    bimw_op(w, fieldop(VLOP_FLDADDRB, TP, 3));
    bimw_op(w, op(VLOP_STOREB));
    bimw_opreal(w, op(VLOP_PUSHD), 7.75);
    bimw_op(w, op(VLOP_PUSHLR, 1));
    // The reference in q is read, not its address taken: the inner record stays the same object
    // and just its field changes.
    bimw_op(w, fieldop(VLOP_FLDR, TP, 5));
    bimw_op(w, fieldop(VLOP_FLDADDRD, TQ, 0));
    bimw_op(w, op(VLOP_STORED));
    bimw_opimm(w, op(VLOP_PUSHI), 1);
    bimw_op(w, op(VLOP_PUSHLR, 1));
    bimw_op(w, fieldop(VLOP_FLDR, TP, 5));
    bimw_op(w, fieldop(VLOP_FLDADDRB, TQ, 1));
    bimw_op(w, op(VLOP_STOREB));
    bimw_op(w, op(VLOP_RET));

    /* main: the global record made by built-in 124, filled, read back */
    bimw_place(w, lmain);
    const uint32_t mainhdr[2] = {0, 0};
    bimw_opinline(w, 2, mainhdr, 8);
    // PUSHR pushes the address of the global and PUSHGR below its content. Built-in 124 gets the
    // address, to store the new record there, and the type counted from 10, here 11 - 10 = 1.
    bimw_opref(w, op(VLOP_PUSHR), g.p);
    bimw_opimm(w, op(VLOP_PUSHI), TP - 10);
    bimw_op(w, op(VLOP_BUILTIN, 124));
    bimw_opref(w, op(VLOP_PUSHGR), g.p);
    // The record is filled before it is read back, so after a run the globals hold the constants
    // of setall.
    bimw_opref(w, op(VLOP_CALL), bimw_labelref(w, lset));
    bimw_opref(w, op(VLOP_PUSHGR), g.p);
    bimw_opref(w, op(VLOP_CALL), bimw_labelref(w, lget));
    bimw_op(w, op(VLOP_RET));
    // The names put both subroutines into the dictionary, where the tests find them to call them
    // with records of their own.
    bimw_symsubr(w, "getall", BIMK_SUBR, bimw_labelref(w, lget), 1, 0);
    bimw_symsubr(w, "setall", BIMK_SUBR, bimw_labelref(w, lset), 1, 0);
    bimw_symsubr(w, "!zoumai", BIMK_SUBR, bimw_labelref(w, lmain), 0, 0);
}

std::string write_model(const std::string &path, bool bad_field = false)
{
    bimwriter *w = bimw_create(0, BIM_MKVERSION(1, 0, 0), "rec", "", "");
    bimw_setcounts(w, 3, 0);
    const char *req[1] = {"tmgood"};
    uint32_t vers[1] = {0};
    bimw_requirements(w, req, vers, 1);
    // There is one word for each of the three types: the first, code 10, comes from the required
    // module, and the two records are marked as taking nothing from it.
    uint32_t libtyp[3] = {1, BIM_LIBTYP_UNUSED, BIM_LIBTYP_UNUSED};
    bimw_libtypes(w, libtyp, 3);
    Globals g;
    // Reals take 8 bytes aligned to 8; integers, booleans and references take 4.
    g.n = bimw_global(w, 4, 4);
    g.x = bimw_global(w, 8, 8);
    g.s = bimw_global(w, 4, 4);
    g.b = bimw_global(w, 4, 4);
    g.w = bimw_global(w, 8, 8);
    g.f = bimw_global(w, 4, 4);
    g.o = bimw_global(w, 4, 4);
    g.p = bimw_global(w, 4, 4);
    // Field q names type 12 before Q is defined below, so the loader cannot lay out P in a single
    // pass over the types in order. With bad_field its type word is 8, which the loader must
    // refuse.
    record_type(w, "P", TP,
                {BIMT_INTEGER, BIMT_REAL, BIMT_STRING, BIMT_BOOLEAN, TOBJ, bad_field ? 8u : (uint32_t)TQ},
                {"n", "x", "s", "b", "o", "q"});
    record_type(w, "Q", TQ, {BIMT_REAL, BIMT_BOOLEAN}, {"w", "f"});
    subroutines(w, g);
    const struct {
        const char *name;
        uint32_t type, ref;
    } syms[] = {{"gn", BIMT_INTEGER, g.n}, {"gx", BIMT_REAL, g.x}, {"gs", BIMT_STRING, g.s},
                {"gb", BIMT_BOOLEAN, g.b}, {"gw", BIMT_REAL, g.w}, {"gf", BIMT_BOOLEAN, g.f},
                {"go", TOBJ, g.o}, {"gp", TP, g.p}};
    // The symbols let the tests look up the globals by name after the code has run.
    for (const auto &s : syms)
        bimw_symref(w, s.name, BIMK_SCALAR | s.type, s.ref);
    bimwopts o = {};
    EXPECT_EQ(bimw_writefile(w, &o, path.c_str()), 0) << bimw_error(w);
    bimw_destroy(w);
    return path;
}

// The tests can call subroutines of the model without running its main part: load() sets up a
// context by hand, with its own stack and run memory.
class RecordModel : public ::testing::Test {
  protected:
    std::string dir, path;
    TRNMmodel *m = nullptr;
    alignas(8) unsigned char room[sizeof(TRNMcontext) + 64 * sizeof(void *)];
    vlcell cells[64];
    TRNMcontext *ctx = nullptr;

    void SetUp() override
    {
        // The module directory is set before the library starts, as the model requires tmgood from
        // there.
        setenv("VORLA_DSO", kDsoDir.c_str(), 1);
        ASSERT_EQ(TRNMinit(), 0);
        char tmpl[] = "/tmp/recordbim_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/rec.bim";
    }
    void TearDown() override
    {
        // The run memory is cleared and the model marked as not running before it is unloaded.
        // Tests that do not use load() leave ctx null and skip this.
        if (ctx) {
            vlclearmeman(&ctx->runmem);
            m->running = nullptr;
        }
        if (m) {
            EXPECT_EQ(TRNMunloadmod(m), 0);
        }
        EXPECT_EQ(TRNMfinish(), 0);
        unsetenv("VORLA_DSO");
        unlink(path.c_str());
        rmdir(dir.c_str());
    }
    void load(bool bad_field = false)
    {
        write_model(path, bad_field);
        std::string err = modeltest::capture_stderr([&] { m = TRNMloadmod(path.c_str(), nullptr); });
        ASSERT_NE(m, nullptr) << err;
        ctx = (TRNMcontext *)room;
        vlinitctx(ctx, m);
        // The stack starts empty, with base and top on the same cell, and its limit is the last of
        // the 64 cells.
        ctx->base = ctx->top = cells;
        ctx->limit = cells + 63;
        vlinitmeman(&ctx->runmem, VLMEM_DEFBLKSIZE, VLMEM_ALIGNED);
    }
    int call(const char *sub, void *rec)
    {
        // A missing subroutine is reported and gives -1, which the callers' comparison with 0
        // turns into a failure. The lookup does not make an entry.
        htentry *e = vlfindword(&m->dict, sub, VLLEV_LOOKUP);
        EXPECT_NE(e, nullptr) << sub;
        vlcell args[1];
        args[0].p = rec;
        return e ? vlcallproc(ctx, e, args) : -1;
    }
    vlcell global(const char *name)
    {
        vlcell v;
        // Clearing the real first leaves a defined value even if the name is not found.
        v.r = 0;
        EXPECT_NE(TRNMfindident(m, name, &v), 0) << name;
        return v;
    }
};

TEST_F(RecordModel, LoaderLaysOutTheTypesAndFixesTheFieldInstructions)
{
    load();
    // The layouts are indexed from 0, so the type codes are reduced by 10.
    vlrectype *p = vlrec_layout(m, TP - 10), *q = vlrec_layout(m, TQ - 10);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    /* P: x at 0, o and q objects at 8 and 12, s at 16, count at 20, n at
     * 24, b at 28; Q: w at 0, count at 8, f at 12 */
    EXPECT_EQ(p->size, 32u);
    EXPECT_EQ(p->rcslot, 5u);
    // In the order n, x, s, b, o, q. A slot is the offset divided by the size of the field: n at
    // 24 / 4 = 6, s at 16 / 4 = 4, o at 8 / 4 = 2, q at 12 / 4 = 3, x at 0. The boolean keeps its
    // byte offset, 28. The count at 20 gives rcslot 5 in the same way.
    const uint32_t pslots[6] = {6, 0, 4, 28, 2, 3};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(p->slots[k], pslots[k]) << k;
    EXPECT_EQ(q->size, 16u);
    EXPECT_EQ(q->slots[1], 12u);
    const vltypeentry *te = vltypeentries(m);
    EXPECT_EQ(te[TP - 10].create, (void *)rec_create_obj);
    EXPECT_EQ(te[TQ - 10].compare, (void *)rec_compare_r);
    /* the field of the module type takes the module's (counting) operations */
    EXPECT_EQ(p->objfields[0].create, te[0].create);
    EXPECT_EQ(p->objfields[0].ctxref, te[0].ctxref);
    const char *name = nullptr;
    int type = 0, num = 0;
    std::string names;
    // The enumeration follows the order of definition, although the layout puts x first and n near
    // the end.
    for (int pos = TRNMgetnextfield(m, 0, TP, &name, &type, &num); pos;
         pos = TRNMgetnextfield(m, pos, TP, &name, &type, &num))
        names += std::string(name) + ":" + std::to_string(type) + " ";
    EXPECT_EQ(names, "n:1 x:2 s:3 b:4 o:10 q:12 ");
}

TEST_F(RecordModel, CompiledCodeReadsAndWritesEveryField)
{
    load();
    void *r = vlrec_new(ctx, TP);
    ASSERT_NE(r, nullptr);
    int32_t n = -9, b = 1;
    double x = 0.125;
    const char *s = vldictword(ctx, "abc");
    // The value is passed by address for each kind of field; for the text that is the address of
    // the pointer.
    ASSERT_EQ(vlsetfieldval(ctx, TP, r, 0, &n), 0);
    ASSERT_EQ(vlsetfieldval(ctx, TP, r, 1, &x), 0);
    ASSERT_EQ(vlsetfieldval(ctx, TP, r, 2, &s), 0);
    ASSERT_EQ(vlsetfieldval(ctx, TP, r, 3, &b), 0);
    vlcell q;
    // A new record already has its inner record, and reading q gives that very object, so a value
    // set through q.p is seen by getall through r.
    TRNMgetfieldval(m, TP, r, 5, &q);
    ASSERT_NE(q.p, nullptr);
    double wv = -3.5;
    ASSERT_EQ(vlsetfieldval(ctx, TQ, q.p, 0, &wv), 0);
    ASSERT_EQ(call("getall", r), 0);
    EXPECT_EQ(global("gn").i, -9);
    EXPECT_EQ(global("gx").r, 0.125);
    EXPECT_STREQ(global("gs").s, "abc");
    EXPECT_EQ(global("gb").i, 1);
    EXPECT_EQ(global("gw").r, -3.5);
    // Field f was not set, so this is the value a new record starts with.
    EXPECT_EQ(global("gf").i, 0);
    vlcell o;
    TRNMgetfieldval(m, TP, r, 4, &o);
    EXPECT_NE(o.p, nullptr);
    EXPECT_EQ(global("go").p, o.p);

    ASSERT_EQ(call("setall", r), 0);
    vlcell v;
    TRNMgetfieldval(m, TP, r, 0, &v);
    EXPECT_EQ(v.i, 41);
    TRNMgetfieldval(m, TP, r, 1, &v);
    EXPECT_EQ(v.r, 2.5);
    TRNMgetfieldval(m, TP, r, 2, &v);
    EXPECT_STREQ(v.s, "hello");
    TRNMgetfieldval(m, TP, r, 3, &v);
    EXPECT_EQ(v.i, 1);
    // q.p is still valid here, because setall wrote into the inner record and did not put another
    // in its place.
    TRNMgetfieldval(m, TQ, q.p, 0, &v);
    EXPECT_EQ(v.r, 7.75);
    TRNMgetfieldval(m, TQ, q.p, 1, &v);
    EXPECT_EQ(v.i, 1);
    // The inner record goes with the outer one, so q.p is not used after this.
    vlrec_release(ctx, TP, r);
}

TEST_F(RecordModel, ModuleObjectsInRecordsAreCountedAndFreedOnce)
{
    load();
    void *a = vlrec_new(ctx, TP);
    ASSERT_NE(a, nullptr);
    vlcell o;
    TRNMgetfieldval(m, TP, a, 4, &o);
    /* the field's object held by someone else as well */
    vladdref(ctx, TOBJ, o.p);
    vladdref(ctx, VLTY_RECORD | TP, a);
    vlrelease(ctx, VLTY_RECORD | TP, a);
    vlrelease(ctx, VLTY_RECORD | TP, a); /* the record goes; its object stays */
    vlrelease(ctx, TOBJ, o.p);            /* now the module frees it */
    /* the module's type has no copy or compare: neither is the record's */
    void *b = vlrec_new(ctx, TP), *c = vlrec_new(ctx, TP);
    // A single field whose type lacks the operation is enough to make it fail for the record: the
    // copy returns 1 and the comparison VLTY_CMPFAIL, not a plain unequal.
    EXPECT_EQ(vlrec_copy(ctx, TP, b, c), 1);
    EXPECT_EQ(vlrec_compare(ctx, TP, b, c, VLTY_OP_EQ), VLTY_CMPFAIL);
    vlrec_release(ctx, TP, b);
    vlrec_release(ctx, TP, c);
    /* records of many objects, then released: nothing left for the sanitizer */
    std::vector<void *> many;
    // These go through the general object calls instead of the record ones, and each of the 50
    // brings its inner record and its module object along.
    for (int i = 0; i < 50; i++)
        many.push_back(vlnewobj(ctx, TP, nullptr));
    for (void *r : many)
        vldelobj(ctx, TP, r);
}

TEST_F(RecordModel, TheModelMakesItsRecordWithBuiltin124)
{
    // load() is not used because TRNMrunmod runs the model itself and no context made by hand is
    // needed.
    write_model(path);
    std::string err = modeltest::capture_stderr([&] { m = TRNMloadmod(path.c_str(), nullptr); });
    ASSERT_NE(m, nullptr) << err;
    int code = -1, st = -1;
    err = modeltest::capture_stderr([&] { st = TRNMrunmod(m, &code, ""); });
    ASSERT_EQ(st, 0) << err;
    // These are the constants of setall, so each has passed through a field of the record and back
    // out by getall.
    EXPECT_EQ(global("gn").i, 41);
    EXPECT_EQ(global("gx").r, 2.5);
    EXPECT_STREQ(global("gs").s, "hello");
    EXPECT_EQ(global("gb").i, 1);
    EXPECT_EQ(global("gw").r, 7.75);
    EXPECT_EQ(global("gf").i, 1);
    void *rec = global("gp").p;
    ASSERT_NE(rec, nullptr);
    vlcell o;
    TRNMgetfieldval(m, TP, rec, 4, &o);
    // The global holds the same object as the field, not a copy of it.
    EXPECT_EQ(global("go").p, o.p);
    /* the model's variable gives its record back (with the module's object) */
    vltmpctx tmp;
    // The run is over, so a temporary context is made for the release. This must come before
    // TearDown unloads the model, whose layout the release needs.
    vlinittmpctx(&tmp, m);
    vlrec_release(&tmp.ctx, TP, rec);
    vldonetmpctx(&tmp);
}

TEST_F(RecordModel, RefusedFieldTypeStopsTheLoad)
{
    // load() would insist on a model. Here m stays null, and TearDown then has nothing to unload.
    write_model(path, true);
    std::string err = modeltest::capture_stderr([&] { m = TRNMloadmod(path.c_str(), nullptr); });
    EXPECT_EQ(m, nullptr);
    EXPECT_NE(err.find("E-87: User type data corrupted"), std::string::npos) << err;
}

} // namespace
#endif
