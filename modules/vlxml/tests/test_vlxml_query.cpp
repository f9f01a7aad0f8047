/*
 * Path queries: the node sets of a table of queries over two documents
 * compared with xmllint --xpath on the same files (where the two
 * languages agree; where a query of ours has another spelling in the
 * standard language, that spelling is given to xmllint); then the
 * compiler's refusals with their messages and positions, and the
 * selections where this query language differs from the standard one
 * (right-grouping subtraction, string to boolean, division by zero, name
 * tests matching the start node, duplicates, tolerance of comparisons).
 * Every node of the documents carries what identifies it: elements an
 * attribute k, texts, comments and attribute values unique contents.
 */
#include <algorithm>
#include <vector>

#include "xmlfixture.h"

using namespace xmltest;

namespace {

const char *const LIBRARY =
    "<lib k=\"L\"><book k=\"b1\" id=\"1\" lang=\"en\" price=\"10\"><title k=\"t1\">Alpha</title>"
    "<price k=\"p1\">10</price><tag k=\"g1\">red</tag><tag k=\"g2\">blue</tag></book>"
    "<book k=\"b2\" id=\"2\" price=\"25.5\"><title k=\"t2\">Beta</title><price k=\"p2\">25.5</price>"
    "<note k=\"n2\">true</note></book><!--c1--><mag k=\"m3\" id=\"3\" lang=\"de\">"
    "<title k=\"t3\">Gamma</title><issue k=\"i3\" no=\"7\">Seven</issue></mag>"
    "<book k=\"b4\" id=\"4\" lang=\"en\" price=\"7\"><title k=\"t4\">Delta Alpha</title>"
    "<price k=\"p4\">7</price><tag k=\"g3\">green</tag></book><?app data?></lib>\n";

const char *const NESTED =
    "<r k=\"R\"><s k=\"s1\">one<e k=\"e1\">two</e>three<!--c2--><e k=\"e2\"><e k=\"e3\">four</e>"
    "</e></s><s k=\"s2\" a=\"1\"><f k=\"f1\" a=\"2\">five</f><f k=\"f2\" a=\"3\"/>"
    "<g k=\"g9\">six</g></s><t k=\"t9\">seven<!--c3--></t></r>\n";

const char *const VALUES =
    "<c k=\"C\"><v k=\"v1\">true</v><v k=\"v2\">True</v><v k=\"v3\">1</v>"
    "<w k=\"w1\"><![CDATA[cd]]>tx</w><w k=\"w2\" a=\"\">e</w></c>\n";

/* Prints the selected nodes (getnodes, or getnode when FIRST is 1) from
 * node 0 or from the first node FROM selects, one identity a line. */
const char *const SELECT = R"(model q
uses "vlxml"
parameters
  F = ""
  Q = ""
  FROM = ""
  FIRST = 0
end-parameters
declarations
  d: xmldoc
  L: list of integer
  n0: integer
end-declarations
procedure ident(n: integer)
  if n = -1 then
    writeln("none")
  elif n = 0 then
    writeln("doc")
  else
    case gettype(d, n) of
      XML_ELT: writeln("E:", getstrattr(d, n, "k"))
      XML_ATTR: writeln("A:", getname(d, n), "=", getstrvalue(d, n))
      XML_TXT: writeln("T:", getstrvalue(d, n))
      XML_CDATA: writeln("D:", getstrvalue(d, n))
      XML_COM: writeln("C:", getstrvalue(d, n))
      XML_PINST: writeln("P:", getname(d, n))
    end-case
  end-if
end-procedure
load(d, text(F))
n0 := 0
if FROM <> "" then
  n0 := getnode(d, FROM)
end-if
if FIRST = 1 then
  ident(getnode(d, n0, Q))
else
  getnodes(d, n0, Q, L)
  forall(n in L) ident(n)
end-if
end-model
)";

std::vector<std::string> lines(const std::string &s)
{
    std::vector<std::string> v;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l))
        if (!l.empty())
            v.push_back(l);
    return v;
}

/* The identities of the nodes xmllint prints for an expression, each on
 * a line of its own as the documents hold no line breaks. */
std::vector<std::string> xmllint_nodes(const std::string &file, const std::string &xpath)
{
    Cmd c = run_cmd("xmllint --xpath " + q(xpath) + " " + q(file) + " 2>/dev/null");
    std::vector<std::string> ids;
    for (const std::string &l : lines(c.out)) {
        if (l[0] == ' ') {
            size_t eq = l.find("=\"");
            ids.push_back("A:" + l.substr(1, eq - 1) + "=" + l.substr(eq + 2, l.size() - eq - 3));
        } else if (l.compare(0, 4, "<!--") == 0) {
            ids.push_back("C:" + l.substr(4, l.size() - 7));
        } else if (l.compare(0, 2, "<?") == 0) {
            ids.push_back("P:" + l.substr(2, l.find(' ') - 2));
        } else if (l[0] == '<') {
            size_t k = l.find(" k=\"");
            ids.push_back("E:" + l.substr(k + 4, l.find('"', k + 4) - k - 4));
        } else {
            ids.push_back("T:" + l);
        }
    }
    return ids;
}

std::vector<std::string> as_set(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

class Query : public XmlTest {
  protected:
    void SetUp() override
    {
        XmlTest::SetUp();
        docs[0] = file("library.xml");
        docs[1] = file("nested.xml");
        docs[2] = file("values.xml");
        write_file(docs[0], LIBRARY);
        write_file(docs[1], NESTED);
        write_file(docs[2], VALUES);
    }
    gentest::Result select(int doc, const std::string &query, const std::string &from = "",
                           int first = 0)
    {
        return run_loaded("F=\"" + docs[doc] + "\",Q=\"" + query + "\",FROM=\"" + from +
                          "\",FIRST=" + std::to_string(first));
    }
    std::string docs[3];
};

TEST_F(Query, SameNodeSetsAsXmllint)
{
    static const struct {
        int doc;
        const char *query, *xpath; /* xpath: null when it is the same text */
    } cases[] = {
        {0, "lib/book", nullptr},
        {0, "/lib/book", nullptr},
        {0, "//title", nullptr},
        {0, "lib/*", nullptr},
        {0, "lib/book[2]", nullptr},
        {0, "lib/*[3]", nullptr},
        {0, "lib/book[@lang]", nullptr},
        {0, "lib/book[@lang='en']", nullptr},
        {0, "lib/book[@id='2']/title", nullptr},
        /* a literal compiled before the attribute name it is compared with */
        {0, "lib/book['en' = @lang]", nullptr},
        {0, "lib/book['2' = @id]/title", nullptr},
        {0, "//book[@price > 9]", nullptr},
        {0, "//book[@price >= 10]", nullptr},
        {0, "//book[@price < 10]", nullptr},
        {0, "//book[@price <= 7]", nullptr},
        {0, "//price[number() > 9]", nullptr},
        {0, "//title[contains(string(), 'Alpha')]", nullptr},
        {0, "//title[starts-with(string(), 'Delta')]", nullptr},
        {0, "//book[not(@lang)]", nullptr},
        {0, "lib/book/attribute::id", nullptr},
        {0, "lib/*/attribute::*", nullptr},
        {0, "//book/attribute::lang", nullptr},
        {0, "lib/book[position() < 3]", nullptr},
        {0, "lib/book[position() = 2 or @id = '4']", nullptr},
        {0, "lib/book[@lang = 'en' and @price > 8]", nullptr},
        {0, "lib/comment()", nullptr},
        {0, "lib/processing-instruction()", nullptr},
        {0, "lib/node()", nullptr},
        {0, "//title/text()", nullptr},
        {0, "lib/book/title/..", nullptr},
        {0, "lib/book/title/parent::book", nullptr},
        {0, "//tag/.", nullptr},
        {0, "lib/book/child::tag[1]", nullptr},
        {0, "lib/book[1]/following::*", "lib/book[1]/following-sibling::*"},
        {0, "lib/book[1]/following::book", "lib/book[1]/following-sibling::book"},
        {0, "//*[@id = 3]", nullptr},
        {0, "//*[string-length(@lang) = 2]", nullptr},
        {0, "//issue[@no * 2 = 14]", nullptr},
        {0, "//book[floor(@price) = 25]", nullptr},
        {0, "//book[ceiling(@price) = 26]", nullptr},
        {0, "descendant::title", nullptr},
        {0, "lib/descendant-or-self::book", nullptr},
        {0, "//*[name() = 'mag']", nullptr},
        {0, "lib/book[true()]", nullptr},
        {0, "lib/book[false()]", nullptr},
        {0, "//book[@price - 5 > 4]", nullptr},
        {0, "//book[(@price + 1) div 2 > 5]", nullptr},
        {0, "//book[@price mod 2 = 1]", nullptr},
        {0, "//book[-@price < -9]", nullptr},
        {0, "//book[round(@price) = 26]", nullptr},
        {1, "r/s/e", nullptr},
        {1, "//e", nullptr},
        {1, "r/s/text()", nullptr},
        {1, "r/s[1]/node()", nullptr},
        {1, "//comment()", nullptr},
        {1, "r/s/e/e", nullptr},
        {1, "//e/..", nullptr},
        {1, "r/s[@a]/f[@a = 3]", nullptr},
        {1, "r/s/f[2]", nullptr},
        {1, "//f[@a >= 2]/attribute::a", nullptr},
        {1, "r/t/node()", nullptr},
        {1, "r/s[1]/e[1]/following::*", "r/s[1]/e[1]/following-sibling::*"},
        {1, "r/s[1]/text()[2]", nullptr},
        {1, "//*[contains(name(), 'e')]", nullptr},
        {1, "r/*[@k = 's2']/g", nullptr},
        {1, "/r/s/descendant::*", nullptr},
        {1, "/r/s[1]/descendant::text()", nullptr},
        {1, "r/s/*[string() = 'five' or string() = 'six']", nullptr},
    };
    load_model(SELECT);
    for (auto &c : cases) {
        gentest::Result r = select(c.doc, c.query);
        ASSERT_EQ(r.status, 0) << c.query << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.query;
        std::vector<std::string> ours = lines(r.out);
        std::vector<std::string> lint = xmllint_nodes(docs[c.doc], c.xpath ? c.xpath : c.query);
        EXPECT_EQ(as_set(ours), as_set(lint)) << c.query;
    }
}

std::string joined(const std::string &out)
{
    std::string s;
    for (const std::string &l : lines(out))
        s += (s.empty() ? "" : " ") + l;
    return s;
}

/* Selections in the order the iterator yields them, duplicates kept. */
TEST_F(Query, SelectionsOfThisLanguage)
{
    static const struct {
        int doc;
        const char *query, *from, *want;
    } cases[] = {
        /* subtraction and division group to the right; 3-5 subtracts, -2 is a number */
        {0, "lib/book[8 - 4 - 2 = 6]", "", "E:b1 E:b2 E:b4"},
        {0, "lib/book[8 - 4 - 2 = 2]", "", ""},
        {0, "lib/book[16 div 4 div 2 = 8]", "", "E:b1 E:b2 E:b4"},
        {0, "lib/book[3-5 = -2]", "", "E:b1 E:b2 E:b4"},
        {0, "lib/book[2]", "", "E:b2"},
        {0, "lib/book[1+1]", "", "E:b2"},
        /* division by zero gives the largest finite real */
        {0, "lib/book[@price div 0 = 1.7976931348623157e308]", "", "E:b1 E:b2 E:b4"},
        {0, "lib/book[@price mod 0 > 1e308]", "", "E:b1 E:b2 E:b4"},
        /* a string as a boolean is true only for the exact text true */
        {0, "//note[string()]", "", "E:n2"},
        {0, "//title[string()]", "", ""},
        {2, "c/v[boolean()]", "", "E:v1"},
        {2, "c/v[string()]", "", "E:v1"},
        /* an attribute as a boolean tests that it exists, even empty */
        {2, "c/w[@a]", "", "E:w2"},
        /* a missing attribute: = is false, != true against a non-empty string */
        {2, "c/v[@a = 'x']", "", ""},
        {2, "c/v[@a != 'x']", "", "E:v1 E:v2 E:v3"},
        {2, "c/v[@a != '']", "", ""},
        /* the value of an element is its first text child, CDATA skipped */
        {2, "c/w[string() = 'tx']", "", "E:w1"},
        /* comparisons within the zero tolerance are equal */
        {2, "c/v[0.1 + 0.2 = 0.3]", "", "E:v1 E:v2 E:v3"},
        {2, "c/v[1 < 1 + 1e-14]", "", ""},
        /* a//x includes each a itself; duplicates of nested contexts are kept */
        {1, "r/s/e//e", "", "E:e1 E:e2 E:e3"},
        {1, "//*/descendant::e", "", "E:e1 E:e2 E:e3 E:e1 E:e2 E:e3 E:e3"},
        {1, "r//text()", "", "T:one T:two T:three T:four T:five T:six T:seven"},
        {1, "r/s[1]/node()[name() = '#text']", "", "T:one T:three"},
        /* queries from a node; an absolute one ignores it */
        {1, "*", "r/s[2]", "E:f1 E:f2 E:g9"},
        {1, "", "r/s[1]", "T:one E:e1 T:three C:c2 E:e2"},
        {1, "   ", "r/s[1]", "T:one E:e1 T:three C:c2 E:e2"},
        {1, "*", "r/s[1]/text()", ""},
        {1, "/r/t", "r/s[1]", "E:t9"},
        /* the parent of the top element is the document node, never appended */
        {1, "r/..", "", ""},
        {1, "..", "r", ""},
        {0, "lib/book[@price > 9]/following::*[1]", "", "E:b2 E:m3"},
    };
    load_model(SELECT);
    for (auto &c : cases) {
        gentest::Result r = select(c.doc, c.query, c.from);
        ASSERT_EQ(r.status, 0) << c.query << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.query;
        EXPECT_EQ(joined(r.out), c.want) << c.query << " from " << c.from;
    }
    /* getnode: the first selected node, the document node, or none */
    static const struct {
        const char *query, *from, *want;
    } firsts[] = {
        {"..", "r", "doc"}, {"//e", "", "E:e1"}, {"//nothing", "", "none"},
        {"", "r/t", "T:seven"}, {"", "r/t/text()", "none"},
    };
    for (auto &c : firsts) {
        gentest::Result r = select(1, c.query, c.from, 1);
        EXPECT_EQ(joined(r.out), c.want) << c.query << r.err;
    }
}

TEST_F(Query, CompilerRefusals)
{
    static const struct {
        const char *query, *msg;
    } cases[] = {
        {"/", "at 2: Unexpected token `'"},
        {"a/", "at 3: Unexpected token `'"},
        {"a//", "at 4: Unexpected token `'"},
        {"a//.", "at 4: Unexpected token `.'"},
        {"child::.", "at 8: Unexpected token `.'"},
        {"//child::a", "at 8: Duplicate axis"},
        {"a//self::b", "at 8: Duplicate axis"},
        {"child::child::a", "at 13: Unexpected token `:'"},
        {"sibling::a", "at 8: Unsupported axis `sibling'"},
        {"foo()", "at 4: Unsupported node type `foo'"},
        {"text(x)", "at 6: Expecting ')' but found `x'"},
        {"a[1][2]", "at 5: Unexpected token `['"},
        {"a[b]", "at 3: Unexpected token `b'"},
        {"a[@]", "at 4: Invalid attribute name"},
        {"a[@1]", "at 4: Invalid attribute name"},
        {"a[string-length( ) > 0]", "at 18: Unexpected token `)'"},
        {"a[1", "at 4: Expecting ']' but found `'"},
        {"a[@x > 1 > 2]", "at 11: Expecting ']' but found `>'"},
        {"a['x", "at 5: Unfinished string"},
        {"a[foo()]", "at 7: Unknown function `foo'"},
        {"a[(1]", "at 4: Expecting ')' but found `]'"},
        {"a[contains('a' 1)]", "at 16: Expecting ',' but found `1'"},
        {"a[true(1)]", "at 8: Expecting ')' but found `1'"},
    };
    load_model(SELECT);
    for (auto &c : cases) {
        gentest::Result r = select(0, c.query);
        EXPECT_NE(r.err.find(std::string("XML: Parse error ") + c.msg + ".\n"), std::string::npos)
            << c.query << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.query;
    }
    /* accepted forms */
    static const char *const accepted[] = {"a/..", "../b", "a[string-length() > 0]", "a[@x-1 > 0]",
                                           "a[@x - 1 > 0]", "a[string()]", "a[2]", "a//text()",
                                           "descendant-or-self::node()", "a[1 <> 2]"};
    for (const char *query : accepted) {
        gentest::Result r = select(0, query);
        EXPECT_EQ(r.err, "") << query;
    }
}

/* Nesting that would exhaust the stack of the one-pass compiler is
 * refused: parentheses and a chain of right-grouping subtractions. */
TEST_F(Query, DeepExpressionsAreRefused)
{
    std::string parens = "a[" + std::string(100000, '(') + "1" + std::string(100000, ')') + "]";
    std::string chain = "a[1";
    for (int k = 0; k < 100000; k++)
        chain += "-1";
    for (const std::string &query : {parens, chain + "]"}) {
        std::string qf = file("long_query.json"); /* the query as a text, read by jsonload */
        write_file(qf, "[\"" + query + "\"]");
        std::string src = xmlmodel("parameters\n Q = \"\"\nend-parameters\n"
                                   "declarations\n d: xmldoc\nend-declarations\n"
                                   "jsonload(d, text(Q))\n"
                                   "writeln(getnode(d, 0, getvalue(d, getnode(d, \"jsv/jsv\"))))\n");
        gentest::Result g = run(src, ("Q=\"" + qf + "\"").c_str());
        EXPECT_EQ(g.out, "") << query.substr(0, 20);
        EXPECT_NE(g.err.find("Expression nested too deeply."), std::string::npos)
            << query.substr(0, 20) << g.err.substr(0, 200);
    }
}

/* The forms of the functions: from node 0, with a query as text, on an
 * empty document (nothing compiled), and their refusals. */
TEST_F(Query, FunctionForms)
{
    std::string f = file("forms.xml");
    write_file(f, NESTED);
    std::string src = xmlmodel(
        "parameters\n F = \"\"\nend-parameters\ndeclarations\n d, e: xmldoc\n L: list of integer\n"
        " t: text\nend-declarations\n"
        "function k(n: integer): string\n returned := if(gettype(d, n) = XML_ELT, "
        "getstrattr(d, n, \"k\"), string(gettype(d, n)))\nend-function\n"
        "procedure show\n forall(n in L) write(k(n), \" \")\n writeln\nend-procedure\n"
        "load(d, text(F))\ngetnodes(d, \"r/s\", L)\nshow\n"
        "t := text(\"r/s/f\")\ngetnodes(d, 0, t, L)\nshow\n"
        "writeln(k(getnode(d, 0, t)), \" \", k(getnode(d, \"r/t\")), \" \", "
        "k(getnode(d, getnode(d, \"r\"))))\n"
        "getnodes(d, getnode(d, \"r/t\"), L)\nshow\n"
        "writeln(getnode(e, 0, \"[[\"))\ngetnodes(e, \"[[\", L)\nwriteln(L)\n"
        "setparam(\"ioctrl\", true)\ngetnodes(d, 9999, \"*\", L)\n");
    gentest::Result r = run(src, ("F=\"" + f + "\"").c_str());
    EXPECT_EQ(r.out, "s1 s2 \nf1 f2 \nf1 t9 s1\n1 3 \n-1\n[]\n") << r.err;
    EXPECT_NE(r.err.find("XML: invalid node number."), std::string::npos) << r.err;
}

/* JSON's \u0000 puts a zero byte into a text; comparisons, lengths and
 * searches take the whole text, not the bytes before it. */
TEST_F(Query, StringTestsTakeTextsWithZeroBytesWhole)
{
    std::string f = file("zero.json");
    write_file(f, "{\"a\":\"x\\u0000y\",\"b\":\"x\",\"c\":\"x\\u0000z\"}");
    static const struct {
        const char *query, *want;
    } cases[] = {
        {"*/*[string() = 'x']", "b"},
        {"*/*[string() != 'x']", "a c"},
        {"*/*[string-length() = 3]", "a c"},
        {"*/*[contains(string(), 'y')]", "a"},
        {"*/*[starts-with(string(), 'x')]", "a b c"},
    };
    for (auto &c : cases) {
        std::string src = xmlmodel(
            "parameters\n F = \"\"\n Q = \"\"\nend-parameters\n"
            "declarations\n d: xmldoc\n L: list of integer\nend-declarations\n"
            "jsonload(d, text(F))\ngetnodes(d, Q, L)\n"
            "forall(n in L) write(getname(d, n), \" \")\nwriteln\n");
        gentest::Result r = run(src, ("F=\"" + f + "\",Q=\"" + c.query + "\"").c_str());
        ASSERT_EQ(r.status, 0) << c.query << ": " << r.err;
        EXPECT_EQ(r.out, std::string(c.want) + " \n") << c.query;
    }
}

} // namespace
