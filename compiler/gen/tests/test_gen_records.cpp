/*
 * Records and named types in compiled models: the layout the runtime
 * computes for a compiled record type (reals, objects, strings, the
 * reference count, integers, booleans), field reads and writes of every
 * field kind, nested records, arrays of records, copies that stay
 * independent, comparison, the text form, records passed to subroutines
 * and local records; wrong uses refused with their messages.
 */
#include "genfixture.h"

#include "vlrecord.h"
#include "vltypetab.h"

using namespace gentest;

namespace {

// Most tests put a body after the shared declarations in k_types and check the printed text with
// output() or the message numbers with run(). The layout test needs the loaded model itself, so
// load() compiles the source, writes the program to a file and loads that file without running it.
// The identifier block test stops after compilation and reads the text collected in the result.
class GenRecords : public GenTest {
  protected:
    /* Compiles src and loads it (not run); null after a failure. */
    TRNMmodel *load(const std::string &src)
    {
        bimwriter *w = nullptr;
        Result r = compile(src, vc_genopts{}, &w);
        // A fatal gtest assertion cannot be used in a function that returns a value, so the
        // failure is recorded here and the null return below lets the caller stop with its own
        // ASSERT.
        EXPECT_EQ(r.rc, 0) << r.msgs;
        if (r.rc != 0)
            return nullptr;
        // The counter gives each load a file name of its own, so a second load in the same test
        // does not overwrite the first.
        std::string bim = dir + "/load" + std::to_string(++runs) + ".bim";
        made.push_back(bim);
        bimwopts wo = {};
        EXPECT_EQ(bimw_writefile(w, &wo, bim.c_str()), 0) << bimw_error(w);
        // The writer is needed up to here, since the error text above is read from it. The model
        // is then loaded from the file alone, and the caller releases it with TRNMunloadmod.
        bimw_destroy(w);
        return TRNMloadmod(bim.c_str(), nullptr);
    }
};

// Rec mixes the field kinds on purpose, so that declaration order and storage order differ. Names
// are case sensitive: s is a string and S a set in the same record. Inner comes first because Rec
// uses it. Adding, removing or reordering a field changes the expected slots, the field count used
// to find the type, the text form and the identifier block in the tests below.
const char *k_types =
    "declarations\n"
    "  Inner = record\n    w: real\n    f: boolean\n  end-record\n"
    "  Rec = record\n"
    "    n: integer\n    x: real\n    s: string\n    b: boolean\n"
    "    sub: Inner\n    y: real\n    m: integer\n    c: boolean\n"
    "    S: set of string\n    L: list of integer\n"
    "  end-record\n"
    "end-declarations\n";

TEST_F(GenRecords, LayoutOfACompiledRecordType)
{
    TRNMmodel *m = load(model(std::string(k_types) + "declarations p: Rec end-declarations\n"));
    ASSERT_NE(m, nullptr);
    /* the type table: Inner, Rec, and the set and list types of S and L */
    int rec = -1, inner = -1;
    // The position of a type in the table is not assumed; the two records are recognised by their
    // number of fields, 2 and 10. The null check skips entries for which there is no record
    // layout.
    for (int i = 0; i < m->nbtypes; i++) {
        vlrectype *rt = vlrec_layout(m, i);
        if (rt && rt->nfields == 2)
            inner = i;
        else if (rt && rt->nfields == 10)
            rec = i;
    }
    ASSERT_GE(inner, 0);
    ASSERT_GE(rec, 0);
    const vlrectype *rt = vlrec_layout(m, rec);
    /* reals x y in 8-byte slots 0 1; then word slots: objects sub S L
     * 4-6, the string s 7, the count 8, integers n m 9-10; booleans b c
     * in the bytes after them (44, 45). Declaration order: n x s b sub y
     * m c S L. */
    const uint32_t slots[10] = {9, 0, 7, 44, 4, 1, 10, 45, 5, 6};
    EXPECT_EQ(rt->nreals, 2u);
    EXPECT_EQ(rt->nobjs, 3u);
    EXPECT_EQ(rt->nstrings, 1u);
    EXPECT_EQ(rt->nints, 2u);
    EXPECT_EQ(rt->nbools, 2u);
    EXPECT_EQ(rt->rcslot, 8u);
    for (int k = 0; k < 10; k++)
        EXPECT_EQ(rt->slots[k], slots[k]) << "field " << k;
    // Two reals take 16 bytes, the seven word slots 4 to 10 take 28 more and end at byte 44, and
    // the two booleans end at 46. The size is then rounded up to 48, a multiple of 8, which keeps
    // the reals aligned when records follow one another.
    EXPECT_EQ(rt->size, 48u);
    /* the field names in declaration order, as hosts enumerate them */
    std::string names;
    const char *name;
    int ftype, fnum;
    // The walk starts at position 0, feeds each returned position back in and ends when 0 comes
    // back. The type is passed here as its table index plus 10, whereas vlrec_layout takes the
    // plain index.
    for (int pos = TRNMgetnextfield(m, 0, rec + 10, &name, &ftype, &fnum); pos;
         pos = TRNMgetnextfield(m, pos, rec + 10, &name, &ftype, &fnum))
        names += std::string(name) + " ";
    EXPECT_EQ(names, "n x s b sub y m c S L ");
    // Unloading comes last because rt was obtained from this model and is read by the checks
    // above.
    TRNMunloadmod(m);
}

struct Case {
    const char *body;
    const char *out;
};

TEST_F(GenRecords, FieldsOfEveryKindNestedAndInArrays)
{
    // The first row prints a fresh record before any write, which fixes the starting values: 0,
    // empty string, false, {} and []. In the second, writing D("k").w also adds k to the index set
    // K. The third changes q after q := p and expects p to keep 1, {`x'} and 2, so sets and nested
    // records must be copied and not shared. Comparison goes by field values: p and q are equal
    // while both are unset, differ once p.w is 1 and are equal again after the copy. A record
    // without fields prints as [] and equals any other of its type.
    const Case cases[] = {
        {"declarations p: Rec end-declarations\n"
         "writeln(p.n, \"|\", p.x, \"|\", p.s, \"|\", p.b, \"|\", p.sub.w, \"|\", p.S, p.L)\n"
         "p.n := 41; p.n += 1; p.x := 2; p.x -= 0.5; p.s := \"hi\"; p.s += 3; p.b := true\n"
         "p.sub.w := 7.75; p.sub.f := p.b; p.m := -3; p.c := p.n > 40; p.y := p.sub.w * 2\n"
         "p.S := {\"a\", \"b\"}; p.S += {\"c\"}; p.S -= {\"a\"}; p.L := [1, 2]; p.L += [3]\n"
         "writeln(p.n, \" \", p.x, \" \", p.s, \" \", p.b, \" \", p.sub.w, \" \", p.sub.f, \" \", p.y,"
         " \" \", p.m, \" \", p.c, \" \", p.S, \" \", p.L, \" \", getsize(p.S), \" \", \"b\" in p.S)\n"
         "forall(e in p.L) write(e)\nwriteln",
         "0|0||false|0|{}[]\n"
         "42 1.5 hi3 true 7.75 true 15.5 -3 true {`b',`c'} [1,2,3] 2 true\n123\n"},
        {"declarations A: array(1..3) of Rec\n K: set of string\n D: dynamic array(K) of Inner end-declarations\n"
         "forall(i in 1..3) do A(i).n := i; A(i).sub.w := i / 2; A(i).L += [i, i]; end-do\n"
         "D(\"k\").w := 2.5; D(\"k\").w += 1\n"
         "writeln(sum(i in 1..3) A(i).n, \" \", A(3).sub.w, \" \", A(2).L, \" \", D(\"k\").w, \" \", K)",
         "6 1.5 [2,2] 3.5 {`k'}\n"},
        {"declarations p, q: Rec\n A: array(1..2) of Rec end-declarations\n"
         "p.n := 1; p.S := {\"x\"}; p.sub.w := 2\nq := p\n"
         "q.n := 2; q.S += {\"y\"}; q.sub.w := 3\n"
         "A(1) := q; A(1).n := 9; A(2).sub := p.sub\n"
         "writeln(p.n, p.S, p.sub.w, \" \", q.n, q.S, q.sub.w, \" \", A(1).n, A(1).S, \" \", A(2).sub.w)",
         "1{`x'}2 2{`x',`y'}3 9{`x',`y'} 2\n"},
        {"declarations p, q: Inner end-declarations\n"
         "writeln(p = q, p <> q)\np.w := 1\nwriteln(p = q, p <> q)\nq := p\nwriteln(p = q)",
         "truefalse\nfalsetrue\ntrue\n"},
        {"declarations p: Rec end-declarations\n"
         "p.n := 3; p.s := \"a b\"; p.sub.f := true; p.L := [4]\nwriteln(\"<\", p, \">\")",
         "<[n=3 x=0 s=`a b' b=false sub=[w=0 f=true] y=0 m=0 c=false S={} L=[4]]>\n"},
        {"declarations E = record\n end-record\n e, f: E end-declarations\n"
         "e := f\nwriteln(e, \" \", e = f)",
         "[] true\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(output(model(std::string(k_types) + c.body)), c.out) << c.body;
}

TEST_F(GenRecords, NamedTypesAnonymousRecordsAndSubroutines)
{
    // move changes the caller's record, so records are passed by reference: a.x becomes 0 + 1.5 +
    // 1 = 2.5, and norm1 then gives 2.5 + 2 = 4.5. In depth each call must own its t, because t.x
    // is read after the inner call returns; that gives 4 + 3 + 2 + 1 = 10. The t declared in the
    // loop body starts anew in each pass, hence 123; a value carried over would print 136.
    const char *src =
        "declarations\n"
        "  Names = set of string\n  Count = integer\n"
        "  Pt = record\n    x, y: real\n    tags: Names\n  end-record\n"
        "  N: Names\n  k: Count\n  a, b: Pt\n"
        "  anon: record\n    v: Count\n  end-record\n"
        "end-declarations\n"
        "procedure move(p: Pt, dx: real)\n  p.x += dx\n  p.tags += {\"moved\"}\nend-procedure\n"
        "function norm1(p: Pt): real\n  returned := abs(p.x) + abs(p.y)\nend-function\n"
        "function depth(n: integer): integer\n"
        "  declarations t: Pt end-declarations\n"
        "  t.x := n\n"
        "  if n > 0 then returned := depth(n - 1) + integer(t.x) else returned := 0 end-if\n"
        "end-function\n"
        "N += {\"z\"}; k := 4; anon.v := k\n"
        "a.y := -2; move(a, 1.5); move(a, 1)\n"
        "forall(i in 1..3) do\n  declarations t: Pt end-declarations\n  t.x += i\n  write(t.x)\nend-do\n"
        "writeln\nwriteln(N, \" \", anon.v, \" \", a.x, \" \", a.tags, \" \", norm1(a), \" \", depth(4))\n";
    EXPECT_EQ(output(model(src)), "123\n{`z'} 4 2.5 {`moved'} 4.5 10\n");
}

TEST_F(GenRecords, ArrayFields)
{
    // Assigning r to q must copy the array fields too. After q.a(1) := 9 and q.d("x") -= 1, r
    // still holds 0 and 4 while q holds 9 and 3, which print as "0 9 43". Writing r.d("x") and
    // r.d("y") enters both keys in the shared index set S. Setting A(2).a(3) must leave the array
    // in A(1) all zero.
    const char *src =
        "declarations\n  S: set of string\n"
        "  T = record\n    a: array(1..3) of real\n    d: dynamic array(S) of integer\n"
        "    m: array(1..2, 1..2) of string\n    sub: Inner\n  end-record\n"
        "  r, q: T\n  A: array(1..2) of T\nend-declarations\n"
        "r.a(2) := 1.5; r.a(2) += 1; r.a(3) := 7; r.d(\"x\") := 4; r.d(\"y\") += 2\n"
        "r.m(2, 1) := \"hi\"\n"
        "writeln(r.a, \" \", r.d, \" \", r.m(2, 1), \" \", S, \" \", r.a(2) + r.a(1))\n"
        "q := r\nq.a(1) := 9\nq.d(\"x\") -= 1\n"
        "writeln(r.a(1), \" \", q.a(1), \" \", r.d(\"x\"), q.d(\"x\"), \" \", r = q)\n"
        "A(2).a(3) := 5\nwriteln(sum(i in 1..3) A(2).a(i), \" \", A(1).a)\n";
    EXPECT_EQ(output(model(std::string(k_types) + src)),
              "[0,2.5,7] [(`x',4),(`y',2)] hi {`x',`y'} 2.5\n0 9 43 false\n5 [0,0,0]\n");
}

TEST_F(GenRecords, FunctionsReturnSetsListsAndRecords)
{
    // returned starts empty on every call: evens(4) gives {2,4} after evens(7) gave {2,4,6}, and
    // names(0) returns an empty list without assigning anything, which ends the recursion. Calls
    // written as statements have their result dropped. In the loop q ends with twice(mk(3)), so x
    // is 6. The last comparison is between two separately built records with equal content.
    const char *src =
        "declarations\n  P = record\n    x: real\n    tags: set of string\n  end-record\n"
        "  S: set of integer\n  q: P\nend-declarations\n"
        "function evens(n: integer): set of integer\n"
        "  forall(i in 1..n | i mod 2 = 0) returned += {i}\nend-function\n"
        "function names(k: integer): list of string\n"
        "  if k > 0 then returned := names(k - 1) + [\"n\" + k] end-if\nend-function\n"
        "function mk(x: real): P\n  returned.x := x\n  returned.tags += {\"made\"}\nend-function\n"
        "function twice(p: P): P\n  returned := p\n  returned.x := 2 * p.x\nend-function\n"
        "S := evens(7)\n"
        "writeln(S, \" \", evens(4), \" \", getsize(evens(10)), \" \", 4 in evens(5), \" \", names(3))\n"
        "evens(3)\nnames(2)\nmk(1)\n"
        "forall(e in names(2)) write(e)\nforall(i in 1..3) q := twice(mk(i))\n"
        "writeln(\" \", mk(1.5), \" \", mk(2).x, \" \", mk(2).tags, \" \", q, \" \", mk(1) = mk(1))\n";
    EXPECT_EQ(output(model(src)),
              "{2,4,6} {2,4} 5 true [`n1',`n2',`n3']\n"
              "n1n2 [x=1.5 tags={`made'}] 2 {`made'} [x=6 tags={`made'}] true\n");
}

TEST_F(GenRecords, IdentifierBlockListsRecordTypesAndRecordVariables)
{
    bimwriter *w = nullptr;
    vc_genopts o = {};
    // Asks the generator for the identifier block, which is returned in r.info; the model is never
    // run.
    o.info = 1;
    Result r = compile(model(std::string(k_types) +
                             "declarations p: Rec\n A: array(1..2) of Inner end-declarations\n"
                             "procedure f(r: Rec)\nend-procedure\n"),
                       o, &w);
    ASSERT_EQ(r.rc, 0) << r.msgs;
    bimw_destroy(w);
    // A record type line gives the name, the number of fields and then each field with its type,
    // in declaration order and not in storage order. The field count must agree with k_types.
    EXPECT_EQ(r.info, "DICO_START\n"
                      "TRInner,2,w:real,f:boolean\n"
                      "TRRec,10,n:integer,x:real,s:string,b:boolean,sub:Inner,y:real,m:integer,"
                      "c:boolean,S:set of string,L:list of integer\n"
                      "Rp:Rec\nAA,1,@i:Inner\nUf,1,|Rec|:\nDICO_END\n");
}

// numbers holds the message numbers in the order they are reported, one entry per message, so a
// repeated error appears repeatedly.
struct ErrCase {
    const char *body;
    std::vector<int> numbers;
};

/* Dynamic arrays of records: entries made by a write, by a read of a
 * field or by create, removed by delcell, walked by exists, and the
 * array passed to a subroutine that reads and adds entries. */
TEST_F(GenRecords, DynamicArraysOfRecords)
{
    // The exists filter in show must come before a(i).x is read, because reading a field would
    // itself create the entry; with it just 2 and 3 are listed. The write to a(4) inside show
    // reaches the caller's array, so after delcell removes entry 2 the array prints entries 3 and
    // 4. For e, create also adds k to the index set K.
    const char *src =
        "declarations\n  R = record\n    x: integer\n    tags: set of string\n  end-record\n"
        "  d: dynamic array(1..4) of R\n  K: set of string\n  e: array(K) of R\nend-declarations\n"
        "procedure show(a: array(I: range) of R)\n"
        "  forall(i in I | exists(a(i))) write(i, \":\", a(i).x, \" \")\n"
        "  a(4).x := 9\n  writeln\nend-procedure\n"
        "d(2).x := 1; create(d(3)); d(3).tags += {\"t\"}\n"
        "writeln(getsize(d), exists(d(1)), exists(d(3)), d(3).tags)\n"
        "show(d)\ndelcell(d(2))\nwriteln(d)\n"
        "create(e(\"k\")); e(\"k\").x := 2\nwriteln(e, K)\n";
    EXPECT_EQ(output(model(src)),
              "2falsetrue{`t'}\n2:1 3:0 \n[(3,[x=0 tags={`t'}]),(4,[x=9 tags={}])]\n"
              "[(`k',[x=2 tags={}])]{`k'}\n");
    // These bodies are compiled without k_types, so the first declares its own R. It passes an
    // array of integers where an array of records is expected; the second applies create to an
    // array of fixed size.
    const ErrCase bad[] = {
        {"declarations R = record x: integer end-record\n a: array(1..2) of integer end-declarations\n"
         "procedure p(b: array(I: range) of R)\nend-procedure\np(a)",
         {206}},
        {"declarations a: array(1..2) of integer end-declarations\ncreate(a(1))", {237}},
    };
    for (const ErrCase &c : bad) {
        Result r = run(model(c.body));
        EXPECT_EQ(r.rc, 2) << c.body;
        EXPECT_EQ(r.numbers, c.numbers) << c.body << "\n" << r.msgs;
    }
}

TEST_F(GenRecords, WrongUsesGiveMessages)
{
    // One wrong statement does not end the checking: p.nosuch is refused once for the read and
    // once for the write, and each of the six bad assignments gets its own 203. p.s := 1 is among
    // them, so an integer is not turned into a string by assignment even though + does so. Records
    // accept = and <> with their own type, but not < or +. Declaring Rec again clashes with the
    // one in k_types. The last row covers too many subscripts, a string subscript, a subscript on
    // an integer field and the assignment of a whole array field.
    const ErrCase cases[] = {
        {"declarations p: Rec end-declarations\nwriteln(p.nosuch)\np.nosuch := 1", {259, 259}},
        {"declarations i: integer end-declarations\nwriteln(i.x)\ni.x := 2", {221, 221}},
        {"declarations p: Rec\n q: Inner end-declarations\n"
         "p.n := \"a\"\np.s := 1\np.S := [1]\np.sub := p\nq := p\np.sub += q",
         {203, 203, 203, 203, 203, 203}},
        {"declarations p, q: Inner end-declarations\nwriteln(p < q)\nwriteln(p = 1)\nwriteln(p + q)",
         {202, 202, 202}},
        {"declarations T = record\n a: integer\n a: real\n end-record end-declarations", {201}},
        {"declarations T = record\n u: Unknown\n end-record\n v: Nothing end-declarations",
         {200, 200}},
        {"declarations Rec = integer end-declarations", {201}},
        {"declarations T = record\n a: array(1..2) of real\n end-record\n t: T\n p: Rec end-declarations\n"
         "t.a(1, 2) := 1\nwriteln(t.a(\"x\"))\nwriteln(p.n(1))\nt.a := t.a",
         {236, 221, 225, 217}},
    };
    for (const ErrCase &c : cases) {
        Result r = run(model(std::string(k_types) + c.body));
        EXPECT_EQ(r.rc, 2) << c.body;
        EXPECT_EQ(r.numbers, c.numbers) << c.body << "\n" << r.msgs;
    }
    Result r = run(model(std::string(k_types) +
                         "declarations p: Rec end-declarations\nwriteln(p.nosuch)"));
    // The tables compare numbers alone; this checks that the text names both the record type and
    // the field.
    EXPECT_NE(r.msgs.find("Type `Rec' has no field `nosuch'"), std::string::npos) << r.msgs;
}

} // namespace
