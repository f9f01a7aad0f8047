/*
 * The document model and editing by node: slot numbering and growth of
 * the node table, setmaxnodes, every addnode form and its refusals,
 * insertion positions, copying into one's own subtree, deletion, value
 * readers and the settings' clamps.
 */
#include "xmlfixture.h"

using namespace xmltest;

namespace {

class Nodes : public XmlTest {};

// Each expected number comes from the slot rules. The first node added gets number 2 although
// getsize then also reports 2, because the document node 0 is counted and slot 1 is passed over.
// Capacity starts at 256 and doubles when full, so about 5000 nodes end at 8192, while setmaxnodes
// rounds a request up to a multiple of 256 (1000 gives 1024). The last line checks that a freed
// slot is handed out again by the next addnode.
TEST_F(Nodes, TableGrowthAndNumbering)
{
    EXPECT_EQ(output(xmlmodel(R"(declarations
  d, e: xmldoc
  n, r: integer
end-declarations
writeln(getsize(d), " ", getmaxnodes(d))
r := addnode(d, 0, XML_LASTCHILD, XML_ELT, "r")
writeln(r, " ", getsize(d), " ", getmaxnodes(d))
forall(i in 1..5000) n := addnode(d, r, XML_LASTCHILD, XML_TXT, "t")
writeln(getmaxnodes(d))
setmaxnodes(e, 1000)
writeln(getmaxnodes(e))
delnode(d, n)
n := addnode(d, r, XML_LASTCHILD, XML_ELT, "x")
delnode(d, n)
writeln(addnode(d, r, XML_LASTCHILD, XML_ELT, "y") = n)
)")),
              "0 0\n2 2 256\n8192\n1024\ntrue\n");
}

/* A table of 2 MiB and more lives in a mapping of its own: its nodes stay
 * as they were when it grows into one, across its growth steps, and when
 * setmaxnodes shrinks it back to the heap. */
TEST_F(Nodes, LargeTablesKeepTheirNodes)
{
    // The walk follows the sibling chain, so one lost link or value changes the sum. Reducing mod
    // 1000 keeps it within a 32-bit integer: 100 full cycles of 0..999 give 100 * 499500 =
    // 49950000. Each addnode with a value makes an element and its text child, hence 2 * 100000 +
    // 2 nodes. The requests 400000 and 300 round up to 400128 and 512.
    EXPECT_EQ(output(xmlmodel(R"(declarations
  d, e: xmldoc
  r, n, c, s: integer
end-declarations
r := addnode(d, 0, XML_LASTCHILD, XML_ELT, "r")
forall(i in 1..100000) n := addnode(d, r, "e", i)
c := getfirstchild(d, r)
while (c >= 0) do
  s += getintvalue(d, getfirstchild(d, c)) mod 1000
  c := getnext(d, c)
end-do
writeln(s, " ", getsize(d), " ", getname(d, getlastchild(d, r)))
setmaxnodes(e, 400000)
writeln(getmaxnodes(e))
r := addnode(e, 0, XML_LASTCHILD, XML_ELT, "q")
setmaxnodes(e, 300)
n := addnode(e, r, "x", 7)
writeln(getmaxnodes(e), " ", getname(e, r), " ", getintvalue(e, getfirstchild(e, n)))
)")),
              "49950000 200002 e\n400128\n512 q 7\n");
}

TEST_F(Nodes, AddnodeFormsAndPositions)
{
    // Without a position the new node becomes the last child. XML_FIRST and XML_LAST place it
    // among the siblings of the given node, so "p" lands before b, and "tail" after the comment.
    // The empty text under a makes it save as <a></a> instead of <a/>, and the XML_DATA node
    // without a value leaves no trace in the output.
    EXPECT_EQ(output(xmlmodel(R"(declarations
  d: xmldoc
  r, a, b, n: integer
end-declarations
r := addnode(d, 0, XML_LASTCHILD, XML_ELT, "r")
a := addnode(d, r, XML_LASTCHILD, XML_ELT, text("a"))
b := addnode(d, r, XML_FIRSTCHILD, XML_ELT, "b", text("v"))
n := addnode(d, a, XML_NEXT, XML_COM, "c")
n := addnode(d, b, XML_FIRST, XML_PINST, "p", text("data"))
n := addnode(d, a, XML_LAST, XML_TXT, text("tail"))
n := addnode(d, r, XML_TXT, "t2")
n := addnode(d, r, XML_CDATA, text("cd"))
n := addnode(d, r, XML_ELT, "e", text("ev"))
n := addnode(d, r, XML_DATA)
n := addnode(d, a, XML_FIRSTCHILD, XML_TXT)
n := addnode(d, r, "s", text("sv"))
n := addnode(d, r, "bo", false)
n := addnode(d, r, "in", -7)
n := addnode(d, r, "re", 1.5)
setindentmode(d, XML_NONE)
save(d, text(""))
)")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><?p data?><b>v</b><a></a><!--c-->"
              "tailt2<![CDATA[cd]]><e>ev</e><s>sv</s><bo>false</bo><in>-7</in><re>1.5</re></r>\n");
}

TEST_F(Nodes, Refusals)
{
    static const struct {
        const char *stmt, *msg;
    } cases[] = {
        {"n := addnode(d, 0, XML_NEXT, XML_ELT, \"x\")", "XML: Invalid insertion mode."},
        {"n := addnode(d, t, XML_FIRSTCHILD, XML_ELT, \"x\")", "XML: Invalid insertion mode."},
        {"n := addnode(d, r, XML_LASTCHILD, XML_ATTR, \"x\")", "XML: Invalid node type."},
        {"n := addnode(d, r, XML_ELT)", "XML: This node type requires a non empty name."},
        {"n := addnode(d, r, XML_LASTCHILD, XML_COM, \"x\", text(\"y\"))",
         "XML: This node type has no name."},
        {"writeln(getname(d, 100000))", "XML: invalid node number."},
        {"setname(d, t, \"x\")", "XML: name of this node cannot be changed."},
        {"n := copynode(d, 0, d, r, XML_LASTCHILD)", "XML: invalid node number."},
    };
    // A refusal ends the model, so each row needs a run of its own.
    for (auto &c : cases) {
        gentest::Result r = run(xmlmodel(std::string(R"(declarations
  d: xmldoc
  r, t, n: integer
end-declarations
r := addnode(d, 0, XML_LASTCHILD, XML_ELT, "r")
t := addnode(d, r, XML_LASTCHILD, XML_TXT, "t")
n := getsize(d)
)") + c.stmt + "\nwriteln(\"size \", getsize(d) - n)\n"));
        EXPECT_NE(r.err.find(c.msg), std::string::npos) << c.stmt << ": " << r.err;
        // The label is printed right after the tested statement, so its absence shows that the
        // statement stopped the model instead of only reporting a message.
        EXPECT_EQ(r.out.find("size "), std::string::npos) << c.stmt;
    }
}

TEST_F(Nodes, CopyDeleteValuesAndSettings)
{
    // The first copy goes inside its own source, after the text TRUE, and must hold only what a
    // had before: one nested a, not an endless chain. Reading a as a boolean skips the CDATA and
    // ignores case, yet the attribute "1" reads as false; r has no text child and reads as 0.
    // Out-of-range settings read back as 255, 65535, -1, 70 and 2. Deleting node 0 empties d and
    // resets its version, while the copy in e keeps its attribute.
    EXPECT_EQ(output(xmlmodel(R"(declarations
  d, e: xmldoc
  r, a, n: integer
end-declarations
r := addnode(d, 0, XML_LASTCHILD, XML_ELT, "r")
a := addnode(d, r, XML_LASTCHILD, XML_ELT, "a")
setattr(d, a, "k", "1")
n := addnode(d, a, XML_LASTCHILD, XML_CDATA, "cd")
n := addnode(d, a, XML_LASTCHILD, XML_TXT, "TRUE")
n := copynode(d, a, d, n, XML_NEXT)
n := copynode(d, a, e, 0, XML_LASTCHILD)
setindentmode(d, XML_NONE)
setindentmode(e, XML_NONE)
save(d, text(""))
save(e, text(""))
writeln(getboolvalue(d, a), getboolattr(d, a, "k"), getintattr(d, a, "k"), getrealvalue(d, r),
  " ", gettype(d, 100000), " ", testattr(d, a, "k"), testattr(d, a, "z"))
setvspace(d, a, 300)
sethspace(d, a, 70000)
setstandalone(d, 5)
setlinelen(d, 0)
setindentskip(d, -1)
writeln(getvspace(d, a), " ", gethspace(d, a), " ", getstandalone(d), " ", getlinelen(d), " ",
  getindentskip(d))
delattr(d, a, "z")
delattr(d, a, "k")
setxmlversion(d, "1.1")
delnode(d, 0)
writeln(getsize(d), " ", getxmlversion(d), " ", getindentmode(d), " ", testattr(e, 2, "k"))
)")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a k=\"1\"><![CDATA[cd]]>TRUE<a k=\"1\">"
              "<![CDATA[cd]]>TRUE</a></a></r>\n"
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a k=\"1\"><![CDATA[cd]]>TRUE<a k=\"1\">"
              "<![CDATA[cd]]>TRUE</a></a>\n"
              "truefalse10 -1 truefalse\n255 65535 -1 70 2\n0 1.0 0 true\n");
}

} // namespace

namespace {

/* vlxml requires vlsystem: a model may also name it, before or after. */
TEST_F(Nodes, RequiredModuleNamedOrNot)
{
    // The model declares a text in all three forms, so the first one works only if vlxml itself
    // brings in the module that supplies that type.
    for (const char *uses : {"\"vlxml\"", "\"vlxml\", \"vlsystem\"", "\"vlsystem\", \"vlxml\""}) {
        std::string src = std::string("model t\nuses ") + uses +
                          "\ndeclarations\n t: text\nend-declarations\nt := text(\"a&b\")\n"
                          "writeln(xmlencode(t))\nend-model\n";
        EXPECT_EQ(output(src), "a&amp;b\n") << uses;
    }
}

} // namespace
