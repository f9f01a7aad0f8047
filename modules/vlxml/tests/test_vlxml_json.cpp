/*
 * JSON documents: what jsonsave writes of what jsonload read (layout,
 * numbers kept as written, escapes, characters outside the first plane,
 * lone surrogates and zero characters kept, member names that are no
 * element names, deep nesting), read back strictly by Python to the same
 * value; the reader's refusals with line, column and reason, 10^6
 * brackets included; documents built by hand saved as valid JSON only;
 * a model that reads a JSON order file and writes a JSON report; values
 * of every size class of the texts, made by loading and resized by
 * setvalue; random documents read back by Python to the same value.
 */
#include <functional>
#include <random>

#include "xmlfixture.h"

using namespace xmltest;

namespace {

const char *const LOAD_SAVE = R"(model js
uses "vlxml"
parameters
  F = ""
  O = ""
  OPT = 0
  MODE = -1
end-parameters
declarations
  d: xmldoc
end-declarations
setparam("ioctrl", true)
jsonload(d, text(F), OPT)
writeln(getparam("iostatus"), " ", getsize(d) > 0)
if MODE >= 0 then
  setindentmode(d, MODE)
end-if
jsonsave(d, text(O))
end-model
)";

class Json : public XmlTest {
  protected:
    gentest::Result load_save(const std::string &json, int opt, int mode, std::string *saved)
    {
        std::string in = file("in.json"), out = file("out.json");
        write_file(in, json);
        unlink(out.c_str());
        gentest::Result r = run_loaded("F=\"" + in + "\",O=\"" + out + "\",OPT=" +
                                       std::to_string(opt) + ",MODE=" + std::to_string(mode));
        *saved = gentest::slurp(out);
        return r;
    }
    std::string python_verdict(const std::string &in, const std::string &out)
    {
        std::string list = file("pair.txt");
        write_file(list, in + "\t" + out + "\n");
        return run_cmd("python3 " + q(support_dir() + "/json_same.py") + " < " + q(list)).out;
    }
};

TEST_F(Json, SavedAsWrittenAndReadBackToTheSameValue)
{
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    /* strings that end or are cut at the reader's 64 KiB block boundary:
     * the closing mark as the block's last byte and as the next block's
     * first, a character split by it, an escaped high surrogate just before
     * it, a member name closed by the block's last byte, an escape after a
     * run longer than a block */
    const std::string at_end = "[\"" + std::string(65533, 'a') + "\"]";
    const std::string past_end = "[\"" + std::string(65534, 'a') + "\"]";
    const std::string split_char = "[\"" + std::string(65533, 'a') + "\xc3\xa9\"]";
    const std::string surrogate_end = "[\"" + std::string(65528, 'a') + "\\ud800\"]";
    const std::string name_at_end = "[\"" + std::string(65526, 'a') + "\",{\"key\":1}]";
    const std::string long_escape = "[\"" + std::string(70000, 'b') + "\\nc\",\"d\"]";
    static const std::string pretty = "{\n  \"a\":1,\n  \"b\":[\n    true,\n    null\n  ],\n"
                                      "  \"c\":\"x\"\n}\n";
    const struct {
        std::string in;
        int opt, mode;
        std::string out;
    } cases[] = {
        {"{\"a\": 1, \"b\": [true, null], \"c\": \"x\"}", 1, -1, pretty},
        {"{\"a\": 1, \"b\": [true, null], \"c\": \"x\"}", 0, -1, pretty},
        {"{\"a\": 1, \"b\": [true, null], \"c\": \"x\"}", 0, 1, "{\"a\":1,\"b\":[true,null],\"c\":\"x\"}\n"},
        {"[\"\"]", 0, -1, "[\n  \"\"\n]\n"},
        {"[1.50, 1e5, -0, 2E-3, 123456789012345678901234567890]", 0, 1,
         "[1.50,1e5,-0,2E-3,123456789012345678901234567890]\n"},
        {"{\"\": 1, \"a b\": 2, \"1x\": 3, \"x\\u0000y\": 4, \"ok\": 5}", 0, 1,
         "{\"\":1,\"a b\":2,\"1x\":3,\"x\\u0000y\":4,\"ok\":5}\n"},
        {"[\"\\u0001\\u001f\\u007f\\\"\\\\\\/\\b\\f\\n\\r\\t\"]", 0, 1,
         "[\"\\u0001\\u001f\x7f\\\"\\\\/\\b\\f\\n\\r\\t\"]\n"},
        {"[\"\\u00e9\\ud83d\\ude00\\ud800x\\udc00\\u0000\\uDBFF\\uDFFF\"]", 0, 1,
         "[\"\xc3\xa9\xf0\x9f\x98\x80\\ud800x\\udc00\\u0000\xf4\x8f\xbf\xbf\"]\n"},
        {"[\"\\ud800\\ud800\\udc00\", \"\\udc00\\ud800\"]", 0, 1,
         "[\"\\ud800\xf0\x90\x80\x80\",\"\\udc00\\ud800\"]\n"},
        {deep, 0, 1, deep + "\n"},
        {"{}", 0, -1, "{}\n"},
        {"[{}, [], {\"e\": []}]", 0, 1, "[{},[],{\"e\":[]}]\n"},
        {"\"top\"", 0, -1, "\"top\"\n"},
        {" 5 \n", 1, -1, "5\n"},
        {at_end, 0, 1, at_end + "\n"},
        {past_end, 0, 1, past_end + "\n"},
        {split_char, 0, 1, split_char + "\n"},
        {surrogate_end, 0, 1, surrogate_end + "\n"},
        {name_at_end, 0, 1, name_at_end + "\n"},
        {long_escape, 0, 1, long_escape + "\n"},
    };
    load_model(LOAD_SAVE);
    for (auto &c : cases) {
        std::string saved;
        gentest::Result r = load_save(c.in, c.opt, c.mode, &saved);
        ASSERT_EQ(r.status, 0) << c.in.substr(0, 80);
        EXPECT_EQ(r.out, "0 true\n") << c.in.substr(0, 80) << r.err;
        EXPECT_EQ(saved, c.out) << c.in.substr(0, 80);
        if (c.in.size() < 1000) { /* Python reads nesting this deep only with a larger stack */
            EXPECT_EQ(python_verdict(file("in.json"), file("out.json")), "same\n") << c.in; }
    }
}

/* Member names that are no element names keep their bytes in a "name"
 * attribute, so that the document also saves as well-formed XML. */
TEST_F(Json, MemberNamesThatAreNoElementNamesStayWhole)
{
    std::string in = file("names.json"), out = file("names.xml");
    write_file(in, "{\"\": 1, \"a b\": 2, \"x\\u0000y\": 3, \"ok\": 4}");
    std::string src = xmlmodel("parameters\n F = \"\"\n O = \"\"\nend-parameters\n"
                               "declarations\n d: xmldoc\nend-declarations\n"
                               "jsonload(d, text(F))\nsave(d, text(O))\n");
    gentest::Result r = run(src, ("F=\"" + in + "\",O=\"" + out + "\"").c_str());
    EXPECT_EQ(r.rc, 0) << r.msgs;
    Cmd lint = run_cmd("xmllint --noout " + q(out) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.out;
    EXPECT_NE(gentest::slurp(out).find("<jsv jst=\"num\" name=\"a b\">2</jsv>"), std::string::npos);
    EXPECT_NE(gentest::slurp(out).find("<ok jst=\"num\">4</ok>"), std::string::npos);
}

/* A text that holds zero bytes (JSON's \u0000) is printed whole by the
 * model, also when it is longer than the printer's first buffer. */
TEST_F(Json, TextsWithZeroBytesArePrintedWhole)
{
    std::string long_run(600, 'a');
    const struct {
        const char *what;
        std::string json, printed;
    } cases[] = {
        {"inside", "x\\u0000y", std::string("x\0y", 3)},
        {"first and last", "\\u0000m\\u0000", std::string("\0m\0", 3)},
        {"two in a row", "p\\u0000\\u0000q", std::string("p\0\0q", 4)},
        {"past 512 bytes", long_run + "\\u0000z", long_run + std::string("\0z", 2)},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string f = file("zero.json");
        write_file(f, "{\"a\":\"" + c.json + "\"}");
        std::string src = xmlmodel("parameters\n F = \"\"\nend-parameters\n"
                                   "declarations\n d: xmldoc\nend-declarations\n"
                                   "jsonload(d, text(F))\n"
                                   "writeln(\"[\", getvalue(d, getnode(d, \"*/a\")), \"]\")\n");
        gentest::Result r = run(src, ("F=\"" + f + "\"").c_str());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "[" + c.printed + "]\n");
    }
}

TEST_F(Json, RefusedWithLineColumnAndReason)
{
    const struct {
        std::string in, msg;
    } cases[] = {
        {"", "(1,0): expecting a JSON value here"},
        {"  \n ", "(2,1): expecting a JSON value here"},
        {"[1] 2", "(1,5): parsing aborted"},
        {"[1,]", "(1,4): expecting a JSON value here"},
        {"{\"a\":1,}", "(1,8): expecting a string here"},
        {".5", "(1,1): expecting a JSON value here"},
        {"[01]", "(1,2): invalid number"},
        {"[-]", "(1,2): invalid number"},
        {"[1.]", "(1,3): invalid number"},
        {"[1e+]", "(1,4): invalid number"},
        {"[-inf]", "(1,2): invalid number"},
        {"[tru]", "(1,4): expecting 'true' here"},
        {"[nul", "(1,4): expecting 'null' here"},
        {"[\"a\x01\"]", "(1,4): control character in string"},
        {"[\"\\x\"]", "(1,4): invalid escape sequence"},
        {"[\"\\u12G4\"]", "(1,6): invalid UTF sequence"},
        {"[\"abc", "(1,5): unfinished string."},
        {"[\"abc\" x]", "(1,8): expecting ',' or ']' here"},
        {"[\"a\",\n\"bc\" 1]", "(2,6): expecting ',' or ']' here"},
        {"{\"a\" 1}", "(1,6): expecting ':' here"},
        {"[1 2]", "(1,4): expecting ',' or ']' here"},
        {"{\"a\":1 \"b\":2}", "(1,8): expecting ',' or '}' here"},
        {"[1,\n 2,\n x]", "(3,2): expecting a JSON value here"},
        /* blanks up to the reader's 64 KiB block boundary, the next byte
         * the first of the next block */
        {"[" + std::string(65535, ' ') + "x]", "(1,65537): expecting a JSON value here"},
        {"[" + std::string(65533, ' ') + "1 x]", "(1,65537): expecting ',' or ']' here"},
        {"[1,\t\r\n  \n\t x]", "(3,3): expecting a JSON value here"},
        {std::string(10001, '['), "(1,10001): nesting deeper than 10000 levels"},
        {std::string(1000000, '['), "(1,10001): nesting deeper than 10000 levels"},
        {std::string(500000, '{') , "(1,2): expecting a string here"},
    };
    load_model(LOAD_SAVE);
    for (auto &c : cases) {
        std::string saved;
        gentest::Result r = load_save(c.in, 0, -1, &saved);
        ASSERT_EQ(r.status, 0) << c.in.substr(0, 40);
        EXPECT_NE(r.out.substr(0, 2), "0 ") << c.in.substr(0, 40); /* iostatus */
        EXPECT_NE(r.err.find("XML: JSON parser error " + c.msg + ".\n"), std::string::npos)
            << c.in.substr(0, 40) << ": " << r.err;
    }
}

/* Documents built by hand: kinds guessed or given by "jst"; whatever the
 * texts hold, what is written is JSON. */
TEST_F(Json, HandBuiltDocumentsSaveAsValidJson)
{
    std::string out = file("hand.json"), one = file("one.json"), none = file("none.json");
    std::string src = xmlmodel(
        "parameters\n O = \"\"\n P = \"\"\n N = \"\"\nend-parameters\n"
        "declarations\n d, e: xmldoc\n r, a, n, m: integer\nend-declarations\n"
        "procedure num(v: string)\n m := addnode(d, a, \"jsv\", text(v))\n setattr(d, m, \"jst\", \"num\")\n"
        "end-procedure\n"
        "r := addnode(d, 0, XML_ELT, \"data\")\n"
        "n := addnode(d, r, \"n\", 12)\nn := addnode(d, r, \"w\", text(\"abc\"))\n"
        "n := addnode(d, r, \"t\", text(\"true\"))\nn := addnode(d, r, \"g1\", text(\" 12\"))\n"
        "n := addnode(d, r, \"g2\", text(\"inf\"))\nn := addnode(d, r, \"g3\", text(\"0x1A\"))\n"
        "n := addnode(d, r, XML_COM, \"between members\")\n"
        "n := addnode(d, r, XML_ELT, \"empty\")\n"
        "a := addnode(d, r, XML_ELT, \"list\")\nn := addnode(d, a, \"jsv\", 1)\n"
        "n := addnode(d, a, \"jsv\", text(\"two\"))\n"
        "a := addnode(d, r, XML_ELT, \"nums\")\nsetattr(d, a, \"jst\", \"arr\")\n"
        "num(\" 12\")\nnum(\"0x1A\")\nnum(\"inf\")\nnum(\"nan\")\nnum(\"1.\")\nnum(\"01\")\n"
        "num(\"abc\")\nnum(\"\")\n"
        "n := addnode(d, a, \"jsv\", text(\"TRUE\"))\nsetattr(d, n, \"jst\", \"boo\")\n"
        "n := addnode(d, a, \"jsv\", text(\"yes\"))\nsetattr(d, n, \"jst\", \"boo\")\n"
        "n := addnode(d, a, XML_ELT, \"jsv\")\nsetattr(d, n, \"jst\", \"str\")\n"
        "n := addnode(d, a, \"jsv\", text(\"12\"))\nsetattr(d, n, \"jst\", \"str\")\n"
        "setindentmode(d, XML_NONE)\njsonsave(d, text(O))\n"
        "jsonsave(d, getnode(d, \"data/n\"), text(P))\n"
        "jsonsave(e, text(N))\n"
        "setparam(\"ioctrl\", true)\njsonsave(d, getnode(d, \"data/nums/attribute::jst\"), text(N))\n");
    gentest::Result r = run(src, ("O=\"" + out + "\",P=\"" + one + "\",N=\"" + none + "\"").c_str());
    EXPECT_EQ(gentest::slurp(out),
              "{\"data\":{\"n\":12,\"w\":\"abc\",\"t\":true,\"g1\":\" 12\",\"g2\":\"inf\","
              "\"g3\":\"0x1A\",\"empty\":null,\"list\":[1,\"two\"],"
              "\"nums\":[12,26,null,null,1,1,null,null,true,false,\"\",\"12\"]}}\n");
    EXPECT_EQ(gentest::slurp(one), "{\"n\":12}\n");
    EXPECT_NE(r.err.find("XML: invalid node number."), std::string::npos) << r.err;
    EXPECT_NE(access(none.c_str(), F_OK), 0) << "an empty document creates no file";
    EXPECT_EQ(python_verdict(out, out), "same\n");
}

/* The "jst" values are shared by the nodes that hold the same kind:
 * changing one node's value leaves the others alone, and deleting every
 * node (and loading again) leaves the values whole, also one a model
 * holds. */
TEST_F(Json, KindValuesBelongToEachNode)
{
    std::string in = file("kinds.json");
    write_file(in, "{\"a\": 1, \"b\": 2, \"c\": [true]}");
    std::string src = xmlmodel(
        "parameters\n F = \"\"\nend-parameters\n"
        "declarations\n d: xmldoc\n a, b: integer\n t: text\nend-declarations\n"
        "jsonload(d, text(F))\na := getnode(d, \"jsv/a\")\nb := getnode(d, \"jsv/b\")\n"
        "setattr(d, a, \"jst\", \"str\")\nsetvalue(d, getfirstattr(d, b), \"boo\")\n"
        "writeln(getstrattr(d, a, \"jst\"), \" \", getstrattr(d, b, \"jst\"), \" \",\n"
        " getstrattr(d, getnode(d, \"jsv/c\"), \"jst\"), \" \", getstrattr(d, getnode(d, \"jsv\"), \"jst\"))\n"
        "t := getattr(d, getnode(d, \"jsv/c\"), \"jst\")\ndelnode(d, 0)\njsonload(d, text(F))\n"
        "writeln(t, \" \", getstrattr(d, getnode(d, \"jsv/a\"), \"jst\"), \" \",\n"
        " getstrattr(d, getnode(d, \"jsv/c/jsv\"), \"jst\"))\n");
    gentest::Result r = run(src, ("F=\"" + in + "\"").c_str());
    EXPECT_EQ(r.rc, 0) << r.msgs << r.err;
    EXPECT_EQ(r.out, "str boo arr obj\narr num boo\n") << r.err;
}

TEST_F(Json, MissingFileLeavesTheDocumentEmpty)
{
    std::string src = xmlmodel("declarations\n d: xmldoc\n n: integer\nend-declarations\n"
                               "n := addnode(d, 0, XML_ELT, \"x\")\nsetparam(\"ioctrl\", true)\n"
                               "jsonload(d, text(\"/nonexistent/none.json\"))\n"
                               "writeln(getparam(\"iostatus\"), \" \", getsize(d))\n");
    gentest::Result r = run(src, "");
    EXPECT_NE(r.out.substr(0, 2), "0 ") << r.err; /* iostatus */
    EXPECT_EQ(r.out.substr(r.out.find(' ')), " 0\n") << r.err;
}

/* A model reads an order file, computes totals from it through path
 * queries, and writes a report built by hand that matches the expected
 * file byte for byte; Python checks the figures against the orders. */
TEST_F(Json, OrdersToReport)
{
    std::string out = file("report.json");
    std::string in = data_dir() + "/orders.json";
    std::string params = "IN=\"" + in + "\",OUT=\"" + out + "\"";
    gentest::Result r = run(gentest::slurp(data_dir() + "/orders_report.vrl"), params.c_str());
    EXPECT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(gentest::slurp(out), gentest::slurp(data_dir() + "/orders_report_expected.json"));
    Cmd check = run_cmd("python3 " + q(support_dir() + "/orders_json_check.py") + " " + q(in) +
                        " " + q(out));
    EXPECT_EQ(check.out, "ok\n");
}

/* A text keeps up to 7 bytes in its record, up to 2047 in a buffer of a
 * power of two, longer ones in a block of their own: lengths on both sides
 * of each change of storage, loaded, then each value set to the next one
 * (growing and shrinking across every change), saved. */
TEST_F(Json, ValuesOfEverySizeKeepTheirBytesWhenLoadedAndResized)
{
    const int lengths[] = {0, 2049, 70000, 7, 4096, 8, 16, 2048, 15, 17, 1, 4097, 4096, 31, 32, 2047, 9, 0};
    std::string in = "[", rotated = "[";
    const int count = (int)(sizeof lengths / sizeof lengths[0]);
    auto value = [](int k, int len) {
        std::string v;
        for (int i = 0; i < len; i++)
            v += (char)('a' + (k + i) % 26);
        return "\"" + v + "\"";
    };
    for (int k = 0; k < count; k++) {
        in += (k ? "," : "") + value(k, lengths[k]);
        rotated += (k ? "," : "") + value((k + 1) % count, lengths[(k + 1) % count]);
    }
    in += "]";
    rotated += "]\n";
    std::string f = file("sizes.json"), o = file("sizes_out.json");
    write_file(f, in);
    std::string src = xmlmodel(
        "parameters\n F = \"\"\n O = \"\"\nend-parameters\n"
        "declarations\n d: xmldoc\n e, t, first: integer\nend-declarations\n"
        "jsonload(d, text(F))\n"
        "e := getfirstchild(d, getfirstchild(d, 0))\nfirst := getfirstchild(d, e)\n"
        "setvalue(d, addnode(d, 0, XML_LASTCHILD, XML_TXT, \"\"), getvalue(d, first))\n"
        "while (getnext(d, e) >= 0) do\n"
        "  t := getfirstchild(d, e)\n  e := getnext(d, e)\n"
        "  setvalue(d, t, getvalue(d, getfirstchild(d, e)))\n"
        "end-do\n"
        "setvalue(d, getfirstchild(d, e), getvalue(d, getlastchild(d, 0)))\n"
        "delnode(d, getlastchild(d, 0))\n"
        "setindentmode(d, 1)\njsonsave(d, text(O))\n");
    gentest::Result r = run(src, ("F=\"" + f + "\",O=\"" + o + "\"").c_str());
    EXPECT_EQ(r.rc, 0) << r.msgs << r.err;
    EXPECT_EQ(gentest::slurp(o), rotated);
}

/* Random documents (strings of every size class with escapes, characters
 * outside the first plane and lone surrogates, numbers of any size, empty
 * and nested containers) saved as they were read: Python reads both files
 * to the same value. */
TEST_F(Json, RandomDocumentsReadBackToTheSameValue)
{
    std::mt19937 rng(102);
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    static const char *const pieces[] = {"a", "\\n", "\\\"", "\\u00e9", "\\ud83d\\ude00",
                                         "\\ud800", "\\u0000", "\xc3\xb6", "\\/", " "};
    static const char *const numbers[] = {"0", "-0", "12", "1.5e300", "-2E-3", "4.25",
                                          "123456789012345678901234567890", "1e400"};
    std::function<std::string(int)> value = [&](int depth) -> std::string {
        int kind = depth > 5 ? pick(4) : pick(6);
        if (kind == 0)
            return numbers[pick(8)];
        if (kind == 1)
            return pick(2) ? "true" : (pick(2) ? "false" : "null");
        if (kind <= 3) {
            int len = pick(3) == 0 ? pick(3000) : pick(12);
            std::string s = "\"";
            for (int i = 0; i < len; i++)
                s += pieces[pick(20) < 11 ? 0 : pick(10)];
            return s + "\"";
        }
        int n = pick(5);
        std::string c = kind == 4 ? "[" : "{";
        for (int i = 0; i < n; i++) {
            c += i ? "," : "";
            if (kind == 5)
                c += "\"k" + std::to_string(pick(4)) + (pick(4) ? "" : " x") + "\":";
            c += value(depth + 1);
        }
        return c + (kind == 4 ? "]" : "}");
    };
    load_model(LOAD_SAVE);
    for (int round = 0; round < 40; round++) {
        std::string doc = "[" + value(0) + "," + value(0) + "]", saved;
        gentest::Result r = load_save(doc, round % 2, round % 3 == 0 ? 1 : -1, &saved);
        ASSERT_EQ(r.status, 0) << doc.substr(0, 200);
        EXPECT_EQ(r.out, "0 true\n") << doc.substr(0, 200) << r.err;
        EXPECT_EQ(python_verdict(file("in.json"), file("out.json")), "same\n") << doc.substr(0, 200);
    }
}

} // namespace
