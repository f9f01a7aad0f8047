/*
 * Initialisations blocks in compiled models: every kind of item written in
 * one block and read back in another through the text, bin and raw
 * formats and the mem and tmp streams; the text the writer produces and
 * its update mode over an existing file; the run's counters after partial
 * reads; malformed files ending the run with the reader's message;
 * records and module-type objects; items exchanged with a host through
 * callback streams; and items the compiler refuses.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <random>

#include "genfixture.h"
#include "trnm_ni.h"
#include "vldso.h"

using namespace gentest;

namespace {

/* A module with one type, "box", holding an integer, to and from text
 * as "b<value>". */
struct box {
    int value;
};
// Number of boxes alive: box_create adds one for each object it allocates and box_delete takes one
// off. The tests set it to 0 before a run and expect 0 after it, so an object left behind or
// deleted twice shows up.
int g_boxes = 0;
// Filled by box_init. box_create and box_delete allocate and free through it, so the module must
// have been initialised before any box is made.
TRNMnifct g_box_ni = nullptr;

/* Objects live in the runtime's arena: the model keeps them in 4-byte slots. */
void *box_create(TRNMcontext *ctx, void *, void *ref, int)
{
    // With a reference given, that same object is handed back: nothing is allocated and the count
    // of live boxes does not change.
    if (ref)
        return ref;
    g_boxes++;
    // The value is not set here. The tests expect an unfilled box to print as b0, so they rely on
    // the memory coming back zeroed.
    return g_box_ni->vlallocobj(ctx, sizeof(box));
}

void box_delete(TRNMcontext *ctx, void *, void *obj, int)
{
    g_boxes--;
    // The size passed must be the one given to vlallocobj in box_create; change both together if
    // the struct is allocated in another way.
    g_box_ni->vlfreeobj(ctx, obj, sizeof(box));
}

int box_tostr(TRNMcontext *, void *, void *obj, char *buf, int size, int)
{
    // A box holding 5 gives "b5" and the result 2, the length of the text. snprintf never writes
    // more than size bytes but returns the full length even when the text was cut. A null object
    // gives -1.
    return obj ? snprintf(buf, (size_t)size, "b%d", ((box *)obj)->value) : -1;
}

int box_fromstr(TRNMcontext *, void *, void *obj, const char *text, int, void *)
{
    // A result other than 0 refuses the text. The leading b is required, so a plain "5" is refused
    // while "b5" stores 5.
    if (!obj || text[0] != 'b')
        return 1;
    ((box *)obj)->value = atoi(text + 1);
    return 0;
}

int box_init(TRNMnifct ni, int *interver, int *libver, TRNMdsointer **interf)
{
    // Kept for the object functions, which are called after this function has returned and do not
    // receive the table themselves.
    g_box_ni = ni;
    static TRNMdsotyp types[] = {
        {"box", 1, TRNM_DTYP_PNCTX, box_create, box_delete, box_tostr, box_fromstr, nullptr,
         nullptr},
    };
    // Both tables are static because their address leaves through interf and is used after the
    // return. The 1 before types is the number of its entries and must grow with it.
    static TRNMdsointer in = {0, nullptr, 0, nullptr, 1, types, 0, nullptr};
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interf = &in;
    return 0;
}

// Keeps the helpers for the data files. A test takes its paths from file() and puts the starting
// content there with spit(), then passes the path to the model as a parameter.
class GenInits : public GenTest {
  protected:
    // Builds the path and notes it in made, but does not create the file. Some tests call it for
    // that note alone, when the model itself will write the file.
    std::string file(const char *name)
    {
        std::string p = dir + "/" + name;
        made.push_back(p);
        return p;
    }
    // Replaces the whole content. Binary mode keeps line ends and zero bytes as given, and the
    // temporary stream is closed at the end of the statement, so the file is complete before a
    // model reads it.
    static void spit(const std::string &p, const std::string &text)
    {
        std::ofstream(p, std::ios::binary) << text;
    }
};

/* Writes every kind of item under labels prefixed with LP (the raw format
 * takes a label as the name of the item's own file), then reads them back
 * in a procedure into locals and globals that start empty. */
const char *k_roundtrip =
    "model rt\n"
    "parameters\n F = \"\"\n LP = \"\"\nend-parameters\n"
    "declarations\n I = 1..3\n"
    " n: integer; r: real; s: string; b: boolean\n"
    " S: set of string; R: range; L: list of real\n"
    " A: array(I) of real; D: dynamic array(S, 1..2) of integer\n"
    " P: array(I) of integer; Q: array(I) of real\n"
    " T2: set of string; D2: dynamic array(T2, 1..2) of integer\n"
    " P2: array(I) of integer; Q2: array(I) of real\n"
    "end-declarations\n"
    "n := -42; r := 2.5e-3; s := \"a b's\"; b := true\n"
    "S := {\"x\", \"y\"}; R := 3..6; L := [1.5, -2, 3]\n"
    "A(1) := 1; A(3) := 3.25; D(\"x\", 1) := 5; D(\"y\", 2) := 7\n"
    "P(1) := 5; P(3) := 7; Q(2) := 0.5; Q(3) := 1.5\n"
    "initializations to F\n"
    "  n as LP + \"n\"  r as LP + \"r\"  s as LP + \"s\"  b as LP + \"b\"\n"
    "  S as LP + \"S\"  R as LP + \"R\"  L as LP + \"L\"  A as LP + \"A\"  D as LP + \"D\"\n"
    "  [P, Q] as LP + \"PQ\"\n"
    "  evaluation of n * 2 as LP + \"twice\"\n"
    "  evaluation of S + {\"z\"} as LP + \"S3\"\n"
    "end-initializations\n"
    "procedure readback\n"
    " declarations\n  n2: integer; r2: real; s2: string; b2: boolean; tw: integer\n"
    "  S2, S3: set of string; R2: range; L2: list of real; A2: array(I) of real\n"
    " end-declarations\n"
    " initializations from F\n"
    "  n2 as LP + \"n\"  r2 as LP + \"r\"  s2 as LP + \"s\"  b2 as LP + \"b\"  tw as LP + \"twice\"\n"
    "  S2 as LP + \"S\"  S3 as LP + \"S3\"  R2 as LP + \"R\"  L2 as LP + \"L\"  A2 as LP + \"A\"\n"
    "  D2 as LP + \"D\"  [P2, Q2] as LP + \"PQ\"\n"
    " end-initializations\n"
    " writeln(getparam(\"nbread\"))\n"
    " writeln(n2, \"|\", r2, \"|\", s2, \"|\", b2, \"|\", tw)\n"
    " writeln(S2, S3, R2, L2, A2)\n"
    " writeln(T2, D2, P2, Q2)\n"
    "end-procedure\n"
    "readback\n"
    "end-model\n";

// The first line is nbread after the block. Entries never assigned come back as 0: A(2), P(2) and
// Q(1). The value under "twice" is -42 * 2 = -84, and S3 has the z that the evaluation added while
// S stays without it.
const char *k_roundtrip_out =
    "23\n"
    "-42|0.0025|a b's|true|-84\n"
    "{`x',`y'}{`x',`y',`z'}3..6[1.5,-2,3][1,0,3.25]\n"
    "{`x',`y'}[(`x',1,5),(`y',2,7)][5,0,7][0,0.5,1.5]\n";

// Runs one model over five streams and expects the same text from each. The model is given the
// stream name and the label prefix as parameters, so nothing in its source depends on the format.
TEST_F(GenInits, EveryItemKindRoundTripsThroughEachFormat)
{
    const std::string text = file("d.txt"), bin = file("d.bin");
    // The raw stream writes one file per label into dir, so each of those names is noted too. A
    // label added to the model needs its name in this list.
    for (const char *l : {"n", "r", "s", "b", "S", "R", "L", "A", "D", "PQ", "twice", "S3"})
        file(l);
    // f goes to the parameter F and lp to LP. With the raw stream the label "n" becomes dir +
    // "/n", a path of its own; the other streams keep all items together and need no prefix.
    struct Stream {
        std::string f, lp;
    } streams[] = {
        {text, ""},
        {"bin:" + bin, ""},
        {"raw:", dir + "/"},
        {"tmp:inits_rt.txt", ""},
        {"bin:mem:blk", ""},
    };
    for (const Stream &s : streams) {
        std::string params = "F=" + s.f + ",LP=" + s.lp;
        // The parameters are joined by commas as F=...,LP=..., and the stream name is shown on a
        // mismatch to tell which format differs.
        EXPECT_EQ(output(k_roundtrip, params.c_str()), k_roundtrip_out) << s.f;
    }
}

/* Records: whole records (nested ones with all their fields), arrays of
 * records and single fields (`r.f', `r.a.f') under their own labels. */
const char *k_records =
    "model rec\n"
    "parameters\n F = \"\"\n LP = \"\"\nend-parameters\n"
    "declarations\n"
    " Point = record\n  x: real; name: string; ok: boolean; n: integer\n end-record\n"
    " Seg = record\n  a, b: Point; w: real\n end-record\n"
    " p, p2: Point; sg, sg2: Seg; pts, pts2: array(1..2) of Point\n"
    " ax: real; nm: string\n"
    "end-declarations\n"
    "p.x := 1.5; p.name := \"o\"; p.ok := true; p.n := -7\n"
    "sg.a.x := 2; sg.b.name := \"bee\"; sg.b.ok := true; sg.w := 0.25\n"
    "pts(2).x := 3; pts(2).name := \"P2\"; pts(1).n := 4\n"
    "initializations to F\n"
    " p as LP + \"p\"  sg as LP + \"sg\"  pts as LP + \"pts\"\n"
    " sg.b.name as LP + \"bn\"  p.x as LP + \"px\"\n"
    "end-initializations\n"
    "initializations from F\n"
    " p2 as LP + \"p\"  sg2 as LP + \"sg\"  pts2 as LP + \"pts\"\n"
    " nm as LP + \"bn\"  sg2.b.x as LP + \"px\"\n"
    "end-initializations\n"
    "writeln(p2.x, \" \", p2.name, \" \", p2.ok, \" \", p2.n)\n"
    "writeln(sg2.a.x, \" \", sg2.b.name, \" \", sg2.b.ok, \" \", sg2.b.x, \" \", sg2.w)\n"
    "writeln(pts2(1).n, \" \", pts2(2).x, \" \", pts2(2).name, \" \", nm)\n"
    "end-model\n";

// Writes whole records, an array of records and two single fields, reads them back into other
// variables, and then looks at the text file itself for the exact layout.
TEST_F(GenInits, RecordsWithAllTheirFieldsOrOne)
{
    const std::string text = file("r.txt"), bin = file("r.bin");
    for (const char *l : {"p", "sg", "pts", "bn", "px"})
        file(l);
    // sg2.b.x prints 1.5 although the item sg holds 0 for it: the later item px is read into the
    // same field. With px filled before sg the result would be 0.
    const char *want = "1.5 o true -7\n2 bee true 1.5 0.25\n4 3 P2 bee\n";
    const std::string streams[][2] = {{text, ""}, {"bin:" + bin, ""}, {"raw:", dir + "/"}};
    // The streams use separate targets, so the bin and raw runs leave the text file of the first
    // run as it was for the comparison below.
    for (const auto &s : streams)
        EXPECT_EQ(output(k_records, ("F=" + s[0] + ",LP=" + s[1]).c_str()), want) << s[0];
    // Fields stand in the order of their declaration and without names, a nested record in its own
    // brackets. Inside a record true is written as 1, an empty string as ''. For pts(1) only n was
    // assigned, which gives [0 '' 0 4].
    EXPECT_EQ(slurp(text), "p: [1.5 o 1 -7]\n"
                           "sg: [[2 '' 0 0] [0 bee 1 0] 0.25]\n"
                           "pts: [(1) [0 '' 0 4] [3 P2 0 0]]\n"
                           "bn: bee\n"
                           "px: 1.5\n");

    /* a set field goes as the set it holds */
    EXPECT_EQ(output(model("declarations R = record\n  w: real; tags: set of string\n end-record\n"
                           " r, r2: R end-declarations\n"
                           "r.w := 0.5; r.tags := {\"t1\", \"t2\"}\n"
                           "initializations to \"mem:recblk\"\n r\n end-initializations\n"
                           "initializations from \"mem:recblk\"\n r2 as \"r\"\n end-initializations\n"
                           "writeln(r2.w, \" \", r2.tags)")),
              "0.5 {`t1',`t2'}\n");
}

// Takes the objects on a full trip: text file to t and ta, from there through a bin block in
// memory to t2 and ta2, and out again to a second text file. The value must survive four
// conversions.
TEST_F(GenInits, ModuleTypeObjectsThroughTheirTextForm)
{
    // Registered before any compile, since the model names the module in its uses line. Without it
    // the test would fail on the unknown module and say nothing about objects, so it stops here.
    ASSERT_EQ(TRNMregstatdso("boxmod", box_init), 0);
    // The counter is shared by all tests of this file, so it starts again from 0 to make the check
    // at the end depend on this run alone.
    g_boxes = 0;
    const std::string in = file("box.txt"), out = file("boxout.txt");
    // The (2) puts b9 at the second position. ta(1) gets no value from the file and must come out
    // as b0.
    spit(in, "t: b5 ta: [(2) b9]\n");
    const std::string src =
        "model t\nuses \"boxmod\"\n"
        "parameters\n F = \"\"\n G = \"\"\nend-parameters\n"
        "declarations t, t2: box; ta, ta2: array(1..2) of box end-declarations\n"
        "initializations from F\n t ta\n end-initializations\n"
        "initializations to \"bin:mem:boxes\"\n t ta\n end-initializations\n"
        "initializations from \"bin:mem:boxes\"\n t2 as \"t\" ta2 as \"ta\"\n end-initializations\n"
        "initializations to G\n t2 ta2\n end-initializations\n"
        "writeln(t2, \" \", ta2(1), \" \", ta2(2))\n"
        "end-model\n";
    EXPECT_EQ(output(src, ("F=" + in + ",G=" + out).c_str()), "b5 b0 b9\n");
    // The file is written from t2 and ta2 without other labels, so their own names appear. The
    // unfilled first box is written as b0, which lets the array start at (1) where the input
    // started at (2).
    EXPECT_EQ(slurp(out), "t2: b5\nta2: [(1) b0 b9]\n");
    // Every box of t, ta, t2 and ta2 must be gone once the run has ended.
    EXPECT_EQ(g_boxes, 0);
}

/* `evaluation of' a record field, an entry of records, a function's
 * record result, an array field and an entry of module objects: written
 * with all their fields, read back into variables of their types; the
 * function's result is released after the block. */
TEST_F(GenInits, EvaluationOfRecordsArraysAndObjects)
{
    // Each test using boxmod registers it itself, so it can also be run alone.
    ASSERT_EQ(TRNMregstatdso("boxmod", box_init), 0);
    g_boxes = 0;
    const std::string f = file("ev.txt");
    const std::string src =
        "model t\nuses \"boxmod\"\n"
        "parameters\n F = \"\"\nend-parameters\n"
        "declarations\n Q = record a: real; s: string end-record\n"
        " P = record x: integer; q: Q; v: array(1..2) of integer end-record\n"
        " p: P; A: array(1..2) of P; q2, m2: Q; v2: array(1..2) of integer\n"
        " bs: array(1..2) of box; b2: box; a2: P\nend-declarations\n"
        "function mk(n: integer): Q\n returned.a := n; returned.s := \"m\"\nend-function\n"
        "p.x := 3; p.q.a := 1.5; p.q.s := \"w\"; p.v(2) := 4; A(2).x := 8; A(2).q.s := \"e\"\n"
        "initializations to F\n evaluation of p.q as \"pq\"\n evaluation of A(2) as \"a2\"\n"
        " evaluation of mk(7) as \"m7\"\n evaluation of p.v as \"pv\"\n"
        " evaluation of bs(2) as \"b\"\n end-initializations\n"
        "initializations from F\n q2 as \"pq\" a2 m2 as \"m7\" v2 as \"pv\" b2 as \"b\"\n"
        " end-initializations\n"
        "writeln(q2.a, q2.s, \" \", a2.x, a2.q.s, \" \", m2.a, m2.s, \" \", v2, \" \", b2)\n"
        "end-model\n";
    // a2 takes all of A(2): x is 8 and q.s is "e", while q.a and v were never assigned. bs(2) was
    // never assigned either and is written and read back as b0.
    EXPECT_EQ(output(src, ("F=" + f).c_str()), "1.5w 8e 7m [0,4] b0\n");
    // The nested q and v of A(2) appear inside its brackets, v with the position (1) in front. The
    // result of mk(7) is written like a stored record, as [7 m].
    EXPECT_EQ(slurp(f), "pq: [1.5 w]\na2: [8 [0 e] [(1) 0 0]]\nm7: [7 m]\npv: [(1) 0 4]\nb: b0\n");
    // Covers the boxes in bs and the one in b2, which was filled from text.
    EXPECT_EQ(g_boxes, 0);
}

/* Host functions of the "cb" driver: the items written are logged, the
 * items read are answered with tokens by label. */
std::string g_cblog;

// Logs one item as info, label, type and value, closed by a semicolon: with info "@" an integer n
// of 3 gives "@n:0x1001=3;". loc is read according to type, and for a type other than the two
// tested here it is not touched.
int cb_to(void *, void *info, const char *label, int type, void *loc)
{
    char buf[96];
    snprintf(buf, sizeof buf, "%s%s:%#x", (const char *)info, label, (unsigned)type);
    g_cblog += buf;
    if (type == 0x1001)
        g_cblog += "=" + std::to_string(*(int32_t *)loc);
    else if (type == 0x1002)
        g_cblog += "=" + std::to_string(*(double *)loc);
    g_cblog += ";";
    return 0;
}

// Answers a request for a label by sending tokens. The result is 0 when the last send returned 1,
// and 1 for a failed send or a label it has no answer for.
int cb_from(vlcbctx *rc, void *, const char *label, int, void *)
{
    if (!strcmp(label, "n"))
        return TRNMcb_sendint(rc, 41, 1) == 1 ? 0 : 1;
    if (!strcmp(label, "S")) {
        // The list is sent as opening, elements and closing token. The last argument is 0 until
        // the closing one, so the tokens are passed on together with it.
        TRNMcb_sendctrl(rc, TRNM_CB_OPEN, 0);
        TRNMcb_sendstring(rc, "u", -1, 0);
        TRNMcb_sendstring(rc, "v", -1, 0);
        return TRNMcb_sendctrl(rc, TRNM_CB_CLOSE, 1) == 1 ? 0 : 1;
    }
    return 1;
}

// Turns a function and its info pointer into a stream name, both as hexadecimal addresses. This
// works because the model runs in the test's own process, where the addresses stay valid. A null
// info is printed as plain 0.
std::string cb_name(void *fct, const void *info)
{
    char buf[64];
    snprintf(buf, sizeof buf, "cb:%#lx/%#lx", (unsigned long)(uintptr_t)fct,
             (unsigned long)(uintptr_t)info);
    return buf;
}

// The written items are checked through the log, the read ones through what the model prints. The
// first block runs before the second, so n is logged as 3 and replaced by 41 afterwards.
TEST_F(GenInits, CallbackStreamsExchangeItemsWithTheHost)
{
    // Its address travels inside the stream name as text and comes back as info in cb_to, so the
    // array must outlive the run.
    static const char tag[] = "@";
    // cb_to appends to the log, so anything left from an earlier run would end up in the
    // comparison.
    g_cblog.clear();
    const std::string src = model(
        "parameters\n F = \"\"\n G = \"\"\nend-parameters\n"
        "declarations n: integer; r: real; S: set of string end-declarations\n"
        "n := 3; r := 0.5\n"
        "initializations to F\n n r\n evaluation of n + 1 as \"m\"\n end-initializations\n"
        "initializations from G\n n S\n end-initializations\n"
        "writeln(n, \" \", S, \" \", getparam(\"nbread\"))");
    std::string params = "F=" + cb_name((void *)cb_to, tag) + ",G=" + cb_name((void *)cb_from, tag);
    // nbread is 3: one for n and one for each of the two elements of S.
    EXPECT_EQ(output(src, params.c_str()), "41 {`u',`v'} 3\n");
    // The evaluation has no variable of its own, but its value reaches the host like the others: n
    // + 1 = 4 under the label m.
    EXPECT_EQ(g_cblog, "@n:0x1001=3;@r:0x1002=0.500000;@m:0x1001=4;");
}

/* A host answering arrays of records (with a nested record, a module
 * object and a set among the fields) and of module objects, one token per
 * flush so that every nested value resumes across parses. */
int cb_objects(vlcbctx *rc, void *, const char *label, int, void *)
{
    // These three helpers send with 1 as last argument, which flushes each token by itself. The
    // calls are joined by commas, which evaluate from left to right, so the tokens go out in the
    // order they are written.
    auto o = [&](int c) { return TRNMcb_sendctrl(rc, c, 1); };
    auto i = [&](int v) { return TRNMcb_sendint(rc, v, 1); };
    auto s = [&](const char *t) { return TRNMcb_sendstring(rc, t, -1, 1); };
    // Stays -1 for a label without a branch, so that the function returns 1 for it.
    int r = -1;
    if (!strcmp(label, "pts")) {
        o(TRNM_CB_OPEN);
        // An index in its own brackets sets the position of the next value. Position 2 is filled
        // first and position 1 after it, so the order need not follow the index set.
        o(TRNM_CB_OPENIDX), i(2), o(TRNM_CB_CLOSEIDX);
        // The entry at 2: x is 7, and the inner bracket is q with a = 1.5 and s = "z".
        o(TRNM_CB_OPEN), i(7), o(TRNM_CB_OPEN), TRNMcb_sendreal(rc, 1.5, 1), s("z"), o(TRNM_CB_CLOSE);
        // Then b takes b3, the next bracket is the set {4, 5} of tags, and the last token closes
        // the entry.
        s("b3"), o(TRNM_CB_OPEN), i(4), i(5), o(TRNM_CB_CLOSE), o(TRNM_CB_CLOSE);
        /* the next position, its nested record left as it is */
        o(TRNM_CB_OPENIDX), i(1), o(TRNM_CB_CLOSEIDX);
        // The none token takes the place of q, so that "b6" still meets the field b. The entry is
        // closed before tags, which therefore stays empty.
        o(TRNM_CB_OPEN), i(8), o(TRNM_CB_NONE), s("b6"), o(TRNM_CB_CLOSE);
        r = o(TRNM_CB_CLOSE);
    } else if (!strcmp(label, "bx")) {
        // Here nothing is flushed before the closing token, in contrast to the branch above. The
        // none token passes over bx(2), which stays b0.
        TRNMcb_sendctrl(rc, TRNM_CB_OPEN, 0);
        TRNMcb_sendstring(rc, "b1", -1, 0);
        TRNMcb_sendctrl(rc, TRNM_CB_NONE, 0);
        TRNMcb_sendstring(rc, "b8", -1, 0);
        r = TRNMcb_sendctrl(rc, TRNM_CB_CLOSE, 1);
    } else if (!strcmp(label, "one")) {
        /* an array given by one value: its first entry's first field */
        r = i(9);
    } else if (!strcmp(label, "bad")) {
        /* a wrong token inside the nested record of an entry */
        o(TRNM_CB_OPEN), o(TRNM_CB_OPEN), i(1), o(TRNM_CB_OPEN);
        // The array, the entry and q are open at this point and the next field is the real a, so a
        // string is refused two records deep.
        r = s("not a number");
    }
    // The result of the last send alone decides; those of the earlier ones are not looked at.
    return r == 1 ? 0 : 1;
}

// Runs two models against the same host function. The first reads well-formed answers into arrays;
// the second asks for the label "bad" and must end with a message.
TEST_F(GenInits, CallbackStreamsFillArraysOfObjectsAndNestedRecords)
{
    ASSERT_EQ(TRNMregstatdso("boxmod", box_init), 0);
    g_boxes = 0;
    const std::string src =
        "model t\nuses \"boxmod\"\n"
        "parameters\n G = \"\"\nend-parameters\n"
        "declarations\n Q = record a: real; s: string end-record\n"
        " P = record x: integer; q: Q; b: box; tags: set of integer end-record\n"
        " pts, one: array(1..2) of P\n bx: array(1..3) of box\nend-declarations\n"
        "initializations from G\n pts bx one\n end-initializations\n"
        "writeln(pts(2).x, \" \", pts(2).q.a, pts(2).q.s, \" \", pts(2).b, \" \", pts(2).tags)\n"
        "writeln(pts(1).x, \" \", pts(1).q.a, \" \", pts(1).b, \" \", getsize(pts(1).tags))\n"
        "writeln(bx(1), bx(2), bx(3), \" \", one(1).x, one(1).q.s, one(2).x)\n"
        "end-model\n";
    // cb_objects does not use its info, so none is passed. The second model below takes the same
    // parameter text.
    std::string params = "G=" + cb_name((void *)cb_objects, nullptr);
    // In the last line "90" is one(1).x = 9, an empty q.s and one(2).x = 0: the single value 9
    // went to the first field of the first entry and nowhere else.
    EXPECT_EQ(output(src, params.c_str()),
              "7 1.5z b3 {4,5}\n8 0 b6 0\nb1b0b8 90\n");
    EXPECT_EQ(g_boxes, 0);

    Result r = run("model t\nuses \"boxmod\"\nparameters\n G = \"\"\nend-parameters\n"
                   "declarations\n Q = record a: real end-record\n"
                   " P = record x: integer; q: Q end-record\n pts: array(1..2) of P\n"
                   "end-declarations\n"
                   "initializations from G\n pts as \"bad\"\n end-initializations\n"
                   "writeln(\"not reached\")\nend-model\n",
                   params.c_str());
    // The program compiles, so the error shows in the status of the run and in its error text.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("number expected"), std::string::npos) << r.err;
    // The label asked for is named, not the variable pts that was to be filled.
    EXPECT_NE(r.err.find("`bad'"), std::string::npos) << r.err;
}

// Covers three cases in turn: an empty file name for writing, one for reading, and a block that
// writes into a file which already has entries.
TEST_F(GenInits, TextWriterOutputAndUpdateMode)
{
    /* no file name: the current output stream ... */
    EXPECT_EQ(output(model("declarations n: integer; S: set of integer end-declarations\n"
                           "n := 4; S := {3, 1}\n"
                           "initializations to \"\"\n n S\n end-initializations\n"
                           "writeln(\"after\")")),
              "n: 4\nS: [3 1]\nafter\n");

    /* ... and the current input stream, left open */
    const std::string cur = file("cur.dat");
    // Both items stand in one file, but each is read by a block of its own. The second block finds
    // y because the first stopped behind x and did not close the stream.
    spit(cur, "x: 5 y: [6]\n");
    EXPECT_EQ(output(model("parameters\n F = \"\"\nend-parameters\n"
                           "declarations x: integer; y: list of integer end-declarations\n"
                           "fopen(F, F_INPUT)\n"
                           "initializations from \"\"\n x\n end-initializations\n"
                           "initializations from \"\"\n y\n end-initializations\n"
                           "writeln(x, y, getfid(F_INPUT) > 0); fclose(F_INPUT)"),
                     ("F=" + cur).c_str()),
              "5[6]true\n");

    const std::string f = file("u.dat");
    // Of the three entries the block writes b alone, and it adds d, which the file does not have
    // yet. The comments and the entries a and c are there to show what an update leaves as it was.
    spit(f, "! kept comment\na: 1\nb: [1 2] ! old b\nc: 'x'\n");
    const std::string src = model(
        "parameters\n F = \"\"\nend-parameters\n"
        "declarations b: array(1..2) of real; d: string; a: integer; c: string end-declarations\n"
        "b(2) := 0.5; d := \"new\"\n"
        "initializations to F\n b d\n end-initializations\n"
        "initializations from F\n a c b d\n end-initializations\n"
        "writeln(a, c, b, d)");
    // a and c come from the old entries, b and d from the values just written, so the updated file
    // can still be read as a whole.
    EXPECT_EQ(output(src, ("F=" + f).c_str()), "1x[0,0.5]new\n");
    // The new value of b takes the place of the old one, with the comment still behind it, and d
    // is put at the end.
    EXPECT_EQ(slurp(f), "! kept comment\na: 1\nb: [(1) 0 0.5] ! old b\nc: 'x'\nd: new\n");
}

/* evaluation of getsol(x) over arrays of variables and constraints: an
 * array of the values of x's existing entries over x's index sets (no
 * solution here: 0 for variables, the constant for constraints). */
TEST_F(GenInits, SolutionValuesOfWholeArrays)
{
    // Lim(i) is x(i) + y("b") - (i + 1), so its constants are -2, -3 and -4. y and C are dynamic:
    // just the entries created, (b) and (2), are written. In the procedure the size of the index
    // set is known at the call, here n = 2.
    EXPECT_EQ(output(model("declarations R = 1..3\n S = {\"a\", \"b\"}\n x: array(R) of mpvar\n"
                           " y: dynamic array(S) of mpvar\n Lim: array(R) of linctr end-declarations\n"
                           "create(y(\"b\"))\nforall(i in R) Lim(i) := x(i) + y(\"b\") <= i + 1\n"
                           "initializations to \"\"\n evaluation of getsol(x) as \"X\"\n"
                           " evaluation of getsol(y) as \"Y\"\n evaluation of getsol(Lim) as \"V\"\n"
                           "end-initializations\n"
                           "procedure p(n: integer)\n"
                           " declarations z: array(1..n, S) of mpvar\n C: dynamic array(1..n) of linctr end-declarations\n"
                           " C(n) := z(n, \"a\") - n >= 0\n"
                           " initializations to \"\"\n evaluation of getsol(z) as \"Z\"\n"
                           "  evaluation of getsol(C) as \"C\"\n end-initializations\n"
                           "end-procedure\np(2)\nwriteln(\"after\")")),
              "X: [(1) 0 0 0]\nY: [(b) 0]\nV: [(1) -2 -3 -4]\n"
              "Z: [(1 a) 0 (1 b) 0 (2 a) 0 (2 b) 0]\nC: [(2) -2]\nafter\n");
}

/* evaluation of a function called without arguments (a core function, a
 * function of the model) is a value like any other expression; a name
 * that is neither a variable nor a function is still unknown. */
TEST_F(GenInits, FunctionsCalledWithoutArgumentsAreValues)
{
    EXPECT_EQ(output(model("declarations x: mpvar end-declarations\n"
                           "function two: integer\n returned := 2\nend-function\n"
                           "initializations to \"\"\n evaluation of getobjval as \"OBJ\"\n"
                           " evaluation of two as \"T\"\n evaluation of 3 * two as \"T3\"\n"
                           "end-initializations\n")),
              "OBJ: 0\nT: 2\nT3: 6\n");
    // The name is neither declared nor a function, so the compile itself fails and nothing is run.
    Result r = run(model("initializations to \"\"\n evaluation of nothing as \"N\"\n"
                         "end-initializations\n"));
    EXPECT_EQ(r.rc, 2) << r.msgs;
    // The list must have exactly one element before its first is read below, which also shows that
    // the unknown name is reported once.
    ASSERT_EQ(r.numbers.size(), 1u) << r.msgs;
    EXPECT_EQ(r.numbers[0], 200) << r.msgs;
}

TEST_F(GenInits, CountersAfterPartialReadsAndOpenFailures)
{
    const std::string f = file("p.dat");
    // The entry "other" is asked for by no item and must be passed over on the way to c, and there
    // is no b at all.
    spit(f, "a: 1 other: [1 2 3] c: [4 5]\n");
    const std::string src = model(
        "parameters\n F = \"\"\n G = \"\"\nend-parameters\n"
        "declarations a, b: integer; c: list of integer end-declarations\n"
        "setparam(\"ioctrl\", true); setparam(\"readcnt\", true)\n"
        "initializations from F\n a b c\n end-initializations\n"
        "writeln(a, \" \", c, \" \", getparam(\"nbread\"), \" \", getparam(\"iostatus\"))\n"
        "writeln(getreadcnt(\"a\"), getreadcnt(\"b\"), getreadcnt(\"c\"))\n"
        "initializations to G\n a\n end-initializations\n"
        "writeln(getparam(\"iostatus\"))\n"
        "initializations from F\n a as \"nowhere\"\n end-initializations\n"
        "writeln(getparam(\"nbread\"), \" \", getparam(\"iostatus\"))\n"
        "setparam(\"ioctrl\", false)\n"
        "initializations from F\n b\n end-initializations\n"
        "writeln(\"not reached\")");
    // G points into a directory that does not exist, so opening it for writing fails.
    Result r = run(src, ("F=" + f + ",G=" + dir + "/no/such/dir.dat").c_str());
    ASSERT_EQ(r.rc, 0) << r.msgs;
    // The first block reads 1 value for a and 2 for c, hence nbread 3, the counts 1, 0 and 2
    // printed as "102", and status 1 for the missing b. The failed open gives status 2. The label
    // "nowhere" gives 0 values and status 1 again.
    EXPECT_EQ(r.out, "1 [4,5] 3 1\n102\n2\n0 1\n");
    // With ioctrl switched off, the same missing b that was tolerated before now ends the run
    // ahead of the final writeln.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("failed for: `b'."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("failed for: `nowhere'."), std::string::npos) << r.err;
    // For the failed open the program has just its iostatus; no such message may appear while
    // ioctrl is on.
    EXPECT_EQ(r.err.find("Initialization to file"), std::string::npos) << r.err;
}

// Each file is read into a variable w of a fitting type, so the one thing wrong is the content.
// The compile must succeed, the run must stop in the block, and the message must say what was
// found.
TEST_F(GenInits, MalformedFilesEndTheRunWithTheReadersMessage)
{
    struct Case {
        const char *text, *decl, *want;
    } cases[] = {
        {"v: 1\n\nw: [1 2\n", "w: set of integer", "line 3"},
        {"w: [(1) 2 (x) 3]", "w: array(1..3) of integer", "label `w'"},
        {"! c\nw: [a b]", "w: set of integer", "at (2,4) of"},
        {"w: [1 2 3 4]", "w: array(1..3) of integer", "out of range"},
        {"w: 2.5", "w: integer", "integer expected"},
        {"w: yes", "w: boolean", "Boolean expected"},
        {"w: True", "w: boolean", "Boolean expected"},
        {"w: [[1] 2]", "w: set of integer", "unexpected `['"},
        {"w: [1 [2] 3]", "w: array(1..3) of integer", "unexpected `['"},
        {"w: [-2147483648 2147483647]", "w: range", "more than 2147483647 elements"},
    };
    const std::string f = file("bad.dat");
    for (const Case &c : cases) {
        spit(f, c.text);
        std::string src = model(std::string("parameters\n F = \"\"\nend-parameters\n") +
                                "declarations " + c.decl + " end-declarations\n" +
                                "initializations from F\n w\n end-initializations\n" +
                                "writeln(\"not reached\")");
        Result r = run(src, ("F=" + f).c_str());
        // Stops here on a compile error, as the checks of the run below would mean nothing then.
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.status, 0) << c.text;
        EXPECT_EQ(r.out, "") << c.text;
        EXPECT_NE(r.err.find(c.want), std::string::npos) << c.text << "\n" << r.err;
        // Besides the reader's own message the unfilled item is listed, so two messages are
        // expected for one bad value.
        EXPECT_NE(r.err.find("failed for: `w'"), std::string::npos) << c.text << "\n" << r.err;
    }
}

/* A message about the file fails the block as a failing item does, also
 * when every item was filled: the run ends, or under ioctrl goes on with
 * iostatus set. E-33 comes only when an item is left unfilled. A label
 * given twice is ignored, as its message says; text after the last item
 * the block needs is not read. */
TEST_F(GenInits, EveryReportedFaultOfATextFileFailsTheBlock)
{
    // Each case is run with ioctrl off and on. A word without a colon does not stop the reading: b
    // is still filled after "junk words". With "b 2" there is no entry b at all, so it is missing.
    // In the duplicate case a keeps its first value, 1.
    struct Case {
        const char *text, *want; /* a part of the messages, "" for none */
        bool fails;
        const char *missing; /* the E-33 list, "" for none */
    } cases[] = {
        {"a: 1 junk words b: 2", "`:' expected after `junk'", true, ""},
        {"x y z\na: 1\nb: 2", "`:' expected after `x'", true, ""},
        {"a: 1\nm 6\nb: 2", "`:' expected after `m'", true, ""},
        {"a: 1\nb 2", "`:' expected after `b'", true, "`b'"},
        {"a: 1\nb: 2\nm 6", "", false, ""},
        {"a: 1e999\nb: 2", "real number out of range", true, "`a'"},
        {"a: 1\n\"b: 2\nb: 3", "Unfinished string", true, "`b'"},
        {"a: 1\n) b: 2", "character `)' cannot start a string", true, ""},
        {"!@encoding: nosuch\na: 1\nb: 2", "unsupported encoding", true, ""},
        {"a: 1\na: 3\nb: 2", "Duplicate label `a' at line 2", false, ""},
    };
    const std::string f = file("bad.dat");
    for (const Case &c : cases) {
        spit(f, c.text);
        // The setting is passed as the parameter IOC, so both runs use the same source and differ
        // in this value alone.
        for (bool ioctrl : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (ioctrl ? " (ioctrl)" : ""));
            std::string src = model(
                std::string("parameters\n F = \"\"\n IOC = false\nend-parameters\n") +
                "declarations a, b: integer end-declarations\n"
                "setparam(\"ioctrl\", IOC)\n"
                "initializations from F\n a b\n end-initializations\n"
                "writeln(a, \" \", b, \" \", getparam(\"iostatus\") <> 0)");
            Result r = run(src, ("F=" + f + (ioctrl ? ",IOC=true" : "")).c_str());
            ASSERT_EQ(r.rc, 0) << r.msgs;
            // An empty want is found in any text, so this check says nothing for a case without
            // message; the next one covers it.
            EXPECT_NE(r.err.find(c.want), std::string::npos) << r.err;
            // The error text may be empty in one situation: the block does not fail and no message
            // is expected. The duplicate label is the case that has a message without failing.
            EXPECT_EQ(r.err.empty(), !c.fails && !*c.want) << r.err;
            size_t e33 = r.err.find("failed for: ");
            // 12 is the length of "failed for: ", so this takes the start of the list behind it,
            // as long as the expected one. With an empty missing it compares two empty texts,
            // which is why the presence of the message is tested separately below.
            EXPECT_EQ(e33 == std::string::npos ? "" : r.err.substr(e33 + 12, strlen(c.missing)),
                      c.missing) << r.err;
            EXPECT_EQ(e33 != std::string::npos, *c.missing != 0) << r.err;
            bool filled = !*c.missing;
            if (!c.fails) {
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(r.out, "1 2 false\n");
            } else if (ioctrl) {
                EXPECT_EQ(r.status, 0) << r.err;
                // The last five characters are "true" and the line end, that is iostatus <> 0. The
                // values before it are compared just when both items were filled.
                EXPECT_EQ(r.out.substr(r.out.size() - 5), "true\n") << r.out;
                if (filled) {
                    EXPECT_EQ(r.out, "1 2 true\n");
                }
            } else {
                // Without ioctrl the block ends the run even when a and b both have their values,
                // so nothing is printed.
                EXPECT_NE(r.status, 0) << r.out;
                EXPECT_EQ(r.out, "");
                EXPECT_NE(r.err.find("Error located at line"), std::string::npos) << r.err;
            }
        }
    }
}

/* Seeded files of three entries with faults mixed in (stray words, labels
 * without colon, characters that start no label, bad values, unfinished
 * brackets and strings): whenever a message other than a duplicate's is
 * printed the block fails, and every item that E-33 does not name holds
 * the value its entry gives. */
TEST_F(GenInits, RandomFaultyFilesFailWheneverAMessageIsGiven)
{
    // The draws below use rng() % 10 here and rng() % 4 for the bad values; both numbers must
    // follow the lengths of these lists.
    const char *faults[] = {"junk", "m 6", ")", "x y z", "1e999", "q: [1 2", "'str",
                            "[1 2]", "a w: 9", ": 4"};
    const char *badvalues[] = {"x", "1e999", "2.5", "\"s"};
    const std::string f = file("r.dat");
    // ioctrl is on so that the run always reaches the writeln, and the values can be compared
    // after a failure too.
    const std::string src = model(
        "parameters\n F = \"\"\nend-parameters\n"
        "declarations a, b, c: integer end-declarations\n"
        "setparam(\"ioctrl\", true)\n"
        "initializations from F\n a b c\n end-initializations\n"
        "writeln(a, \" \", b, \" \", c, \" \", getparam(\"iostatus\") <> 0)");
    // The fixed seed repeats the same files in each run of the test, so a failing round can be
    // reproduced.
    std::mt19937 rng(98);
    for (int round = 0; round < 60; round++) {
        std::string labels = "abc", text;
        // The entries come in any order, so a fault can hit items before and after each of the
        // three labels.
        std::shuffle(labels.begin(), labels.end(), rng);
        int value[3] = {0, 0, 0};
        for (char l : labels) {
            if (rng() % 3 == 0)
                text += std::string(faults[rng() % 10]) + "\n";
            // Between 1 and 100 and never 0, so an item left unfilled cannot be taken for one that
            // was read.
            value[l - 'a'] = (int)(rng() % 100) + 1;
            std::string v = std::to_string(value[l - 'a']);
            // The expected value stays the number drawn before. An item with a bad value must
            // therefore be named as missing, or the comparison at the end fails.
            if (rng() % 6 == 0)
                v = badvalues[rng() % 4];
            text += std::string(1, l) + ": " + v + "\n";
        }
        // A fault behind the last entry may remain unread when all items are filled by then, in
        // which case no message and no failure are expected.
        if (rng() % 3 == 0)
            text += std::string(faults[rng() % 10]) + "\n";
        spit(f, text);
        SCOPED_TRACE(text);
        Result r = run(src, ("F=" + f).c_str());
        ASSERT_EQ(r.rc, 0) << r.msgs;
        ASSERT_EQ(r.status, 0) << r.err;
        int got[3] = {-1, -1, -1};
        char failed[8] = "";
        // All four fields must be there. The width 7 leaves room for the closing zero in failed,
        // and "false" needs five characters.
        ASSERT_EQ(sscanf(r.out.c_str(), "%d %d %d %7s", &got[0], &got[1], &got[2], failed), 4)
            << r.out;
        // Goes through all messages and compares 11 characters, the prefix and two digits, so that
        // number 30, the duplicate label, does not count. Searching from at + 1 finds the next
        // message and ends at npos.
        bool message = false;
        for (size_t at = r.err.find("Vorla: E-"); at != std::string::npos;
             at = r.err.find("Vorla: E-", at + 1))
            message |= r.err.compare(at, 11, "Vorla: E-30") != 0;
        // Tested in both directions: a message without a failure is as wrong as a failure without
        // a message.
        EXPECT_EQ(std::string(failed) == "true", message) << r.err;
        size_t e33 = r.err.find("failed for: ");
        std::string missing = e33 == std::string::npos ? "" : r.err.substr(e33);
        for (int i = 0; i < 3; i++) {
            std::string named = std::string("`") + (char)('a' + i) + "'";
            // An item not listed as missing must hold exactly what its entry gives, so a fault
            // nearby may not change a value unnoticed.
            if (missing.find(named) == std::string::npos) {
                EXPECT_EQ(got[i], value[i]) << (char)('a' + i) << "\n" << r.err;
            }
        }
    }
}

/* The raw and bin formats have no room for a text longer than its field
 * or for a check of what was read: what would come back cut or shifted
 * fails the item with a message instead. */
TEST_F(GenInits, RawAndBinDataThatWouldComeBackWrongFail)
{
    // With the raw format a label is the path of the item's file, so s and r are used as labels
    // inside the models and b as the file name of the bin stream.
    const std::string s = file("s.raw"), r = file("r.raw"), b = file("d.bin");
    const std::string writer = model(
        "parameters\n F = \"\"\n end-parameters\n"
        "declarations s: string end-declarations\n"
        "s := \"abcdefghijklmnopqrstuvwxyz\"\n"
        "initializations to F\n s as \"" + s + "\"\n end-initializations\n"
        "writeln(\"not reached\")");
    // No slength is given, so the field has the length 16 named in the message, and the 26 letters
    // do not fit. The second model sets 26 and gets all of them back.
    Result w = run(writer, "F=raw:");
    ASSERT_EQ(w.rc, 0) << w.msgs;
    EXPECT_NE(w.status, 0);
    EXPECT_EQ(w.out, "");
    EXPECT_NE(w.err.find("a text of 26 bytes does not fit the string length 16"), std::string::npos)
        << w.err;
    EXPECT_NE(w.err.find("failed for: `" + s + "'"), std::string::npos) << w.err;
    /* with a field long enough the text comes back whole */
    EXPECT_EQ(output(model("declarations s, t: string end-declarations\n"
                           "s := \"abcdefghijklmnopqrstuvwxyz\"\n"
                           "initializations to \"raw:slength=26\"\n s as \"" + s + "\"\n"
                           " end-initializations\n"
                           "initializations from \"raw:slength=26\"\n t as \"" + s + "\"\n"
                           " end-initializations\nwriteln(t)")),
              "abcdefghijklmnopqrstuvwxyz\n");

    /* a range file holds the first and the last element: one alone is cut */
    spit(r, std::string("\x03\0\0\0", 4));
    // The file is four bytes long, one element where two are needed. The run must stop in the
    // block instead of giving a range made of a single value.
    Result rr = run(model("declarations R: range end-declarations\n"
                          "initializations from \"raw:\"\n R as \"" + r + "\"\n end-initializations\n"
                          "writeln(R)"));
    EXPECT_NE(rr.status, 0);
    EXPECT_EQ(rr.out, "");
    EXPECT_NE(rr.err.find("first and its last element"), std::string::npos) << rr.err;

    /* a bin file whose set lost its opening byte: the elements after the
     * first would be taken for the next entry */
    EXPECT_EQ(output(model("declarations n: integer; S: set of string end-declarations\n"
                           "n := 3; S := {\"x\", \"yy\"}\n"
                           "initializations to \"bin:" + b + "\"\n n S\n end-initializations")),
              "");
    std::string data = slurp(b);
    // The pattern is the label S with the bytes around it as they stand in the file; its fourth
    // byte is the opening one of the set.
    size_t at = data.find("\xe1\xa1S\xe2");
    // Must stop here if the pattern is absent, as at + 3 would then be no position in the data.
    ASSERT_NE(at, std::string::npos);
    // Takes out that single byte and writes the rest back, so everything behind it moves up by one
    // while the part before it is unchanged.
    spit(b, data.erase(at + 3, 1));
    Result br = run(model("declarations n: integer; S: set of string end-declarations\n"
                          "initializations from \"bin:" + b + "\"\n n S\n end-initializations\n"
                          "writeln(S)"));
    EXPECT_NE(br.status, 0);
    EXPECT_EQ(br.out, "");
    EXPECT_NE(br.err.find("datafile corrupted"), std::string::npos) << br.err;
    // The message has to name S, the item that was damaged, and not an entry that would seem to
    // follow it.
    EXPECT_NE(br.err.find("label `S'"), std::string::npos) << br.err;
}

TEST_F(GenInits, ItemsTheCompilerRefuses)
{
    // The cases fall into groups: 222 for targets that cannot be assigned, such as constants,
    // parameters and loop indices; 221 for a label or file name that is no string and for a field
    // of something that is no record; 262 and 263 for lists whose members are not all arrays or
    // differ in their indices.
    struct Case {
        const char *body;
        int number;
    } cases[] = {
        {"declarations x: integer end-declarations\n"
         "initializations from \"f\"\n evaluation of x + 1 as \"x\"\n end-initializations",
         260},
        {"declarations N = 3 end-declarations\ninitializations from \"f\"\n N\n end-initializations",
         222},
        {"declarations S = {1, 2} end-declarations\ninitializations from \"f\"\n S\n end-initializations",
         222},
        {"parameters\n P = 1\nend-parameters\ninitializations from \"f\"\n P\n end-initializations",
         222},
        {"forall(i in 1..2) do\n initializations from \"f\"\n i\n end-initializations\nend-do", 222},
        {"procedure p\nend-procedure\ninitializations to \"f\"\n p\n end-initializations", 261},
        {"declarations a: array(1..2) of real; x: real end-declarations\n"
         "initializations to \"f\"\n [a, x] as \"t\"\n end-initializations",
         262},
        {"declarations a: array(1..2) of real; c: array(1..2, 1..2) of real end-declarations\n"
         "initializations to \"f\"\n [a, c] as \"t\"\n end-initializations",
         263},
        {"declarations x: real end-declarations\ninitializations to \"f\"\n x as 5\n end-initializations",
         221},
        {"declarations x: real end-declarations\ninitializations to 7\n x\n end-initializations", 221},
        {"initializations to \"f\"\n nothing\n end-initializations", 200},
        {"declarations x: real end-declarations\ninitializations to \"f\"\n x.y\n end-initializations",
         221},
        {"declarations R = record\n a: real\n end-record\n r: R end-declarations\n"
         "initializations to \"f\"\n r.b\n end-initializations",
         259},
        {"declarations R = record\n a: real\n end-record\n r: R end-declarations\n"
         "initializations to \"f\"\n r.a.c\n end-initializations",
         221},
    };
    for (const Case &c : cases) {
        Result r = run(model(c.body));
        EXPECT_EQ(r.rc, 2) << c.body << "\n" << r.msgs;
        // Stops before numbers[0] is read from an empty list. Just the first message is compared,
        // so later ones do not matter here.
        ASSERT_FALSE(r.numbers.empty()) << c.body;
        EXPECT_EQ(r.numbers[0], c.number) << c.body << "\n" << r.msgs;
    }
    /* the control word has room for 4095 items */
    std::string many = "declarations x: integer end-declarations\ninitializations to \"f\"\n";
    // 4096 items are one more than fit. They all name the same variable, which is allowed, so
    // their number is what gets refused.
    for (int k = 0; k < 4096; k++)
        many += " x";
    Result r = run(model(many + "\nend-initializations"));
    EXPECT_EQ(r.rc, 2);
    ASSERT_FALSE(r.numbers.empty());
    EXPECT_EQ(r.numbers[0], 264) << r.msgs;
}

} // namespace
