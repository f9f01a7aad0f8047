/*
 * Saving: whatever a document built by editing holds, the file is
 * well-formed (xmllint --noout) and reads back (Python's minidom) to the
 * values that were set, where XML can hold them: markup-like text, line
 * ends and tabs in attributes, "]]>" in CDATA sections. Comments and
 * processing instructions, which have no escapes, keep their text with a
 * blank inside "--" and "?>"; characters XML cannot hold become U+FFFD.
 * Names that are not XML names are refused. A document whose top level
 * cannot be well-formed is not saved and an old file keeps its bytes;
 * the document type declaration before the root is kept. Also the
 * indentation modes, xmlencode and xmldecode.
 */
#include "xmlfixture.h"

using namespace xmltest;

namespace {

class Save : public XmlTest {};

TEST_F(Save, EditedDocumentsAreWellFormedAndReadBack)
{
    std::string f = file("edited.xml");
    std::string src = xmlmodel(R"(
declarations
  d: xmldoc
  r, e, n: integer
end-declarations
r := addnode(d, 0, XML_LASTCHILD, XML_ELT, "root")
e := addnode(d, r, XML_LASTCHILD, XML_ELT, "e")
setattr(d, e, "a", "q\"u'o\n\tt\r<&>")
setattr(d, e, "ctl", "x\001y")
n := addnode(d, e, XML_LASTCHILD, XML_TXT, "a]]>b<&>\rc")
n := addnode(d, e, XML_LASTCHILD, XML_COM, "a--b---")
n := addnode(d, e, XML_LASTCHILD, XML_CDATA, "x]]>y]]]>z")
n := addnode(d, e, XML_LASTCHILD, XML_PINST, "tgt", text("a?>b??>"))
n := addnode(d, e, XML_LASTCHILD, XML_DATA, "<not markup> & ")
n := addnode(d, e, XML_LASTCHILD, XML_ELT, "f\u00e9.x-1_y")
n := addnode(d, n, XML_LASTCHILD, XML_TXT, "ctl\002\013end")
setindentmode(d, XML_NONE)
save(d, text(OUT))
)");
    src.insert(src.find("declarations"), "parameters\n  OUT = \"\"\nend-parameters\n");
    gentest::Result r = run(src, ("OUT=\"" + f + "\"").c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    Cmd lint = run_cmd("xmllint --noout " + q(f) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.out << gentest::slurp(f);
    Cmd back = run_cmd("python3 " + q(support_dir() + "/readback.py") + " " + q(f));
    EXPECT_EQ(back.out, R"(["element", "root"]
["element", "e"]
["attr", "a", "q\"u'o\n\tt\r<&>"]
["attr", "ctl", "x\ufffdy"]
["text", "a]]>b<&>\rc"]
["comment", "a- -b- - - "]
["text", "x]]>y]]]>z"]
["pi", "tgt", "a? >b?? >"]
["text", "<not markup> & "]
["element", "f\u00e9.x-1_y"]
["text", "ctl\ufffd\ufffdend"]
)") << gentest::slurp(f);
}

TEST_F(Save, NamesThatAreNotXmlNamesAreRefused)
{
    static const struct {
        const char *stmt, *msg;
    } cases[] = {
        {"n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"1abc\")", "XML: invalid name."},
        {"n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"a b\")", "XML: invalid name."},
        {"n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"a<b\")", "XML: invalid name."},
        {"n := addnode(d, 0, XML_LASTCHILD, XML_PINST, \"XmL\")", "XML: invalid name."},
        {"n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"\")",
         "XML: This node type requires a non empty name."},
        {"n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"r\")\nsetattr(d, n, \"x=y\", 1)",
         "XML: invalid name."},
        {"n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"r\")\nsetname(d, n, \"-r\")",
         "XML: invalid name."},
    };
    for (auto &c : cases) {
        gentest::Result r = run(xmlmodel(std::string("declarations\n d: xmldoc\n n: integer\n"
                                                     "end-declarations\n") + c.stmt));
        EXPECT_NE(r.status, 0) << c.stmt;
        EXPECT_NE(r.err.find(c.msg), std::string::npos) << c.stmt << ": " << r.err;
    }
}

TEST_F(Save, ATopLevelThatCannotBeWellFormedIsNotSaved)
{
    static const struct {
        const char *what, *build, *fault;
    } cases[] = {
        {"no root", "n := addnode(d, 0, XML_LASTCHILD, XML_COM, \"c\")", "no root element"},
        {"two roots",
         "n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"a\")\n"
         "n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"b\")",
         "more than one root element"},
        {"text before the root",
         "n := addnode(d, 0, XML_LASTCHILD, XML_TXT, \"hello\")\n"
         "n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"a\")",
         "text outside the root element"},
        {"CDATA after the root",
         "n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"a\")\n"
         "n := addnode(d, 0, XML_LASTCHILD, XML_CDATA, \"x\")",
         "text outside the root element"},
        {"data before the root",
         "n := addnode(d, 0, XML_LASTCHILD, XML_DATA, \"<b>not a declaration</b>\")\n"
         "n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"a\")",
         "markup before the root element that is no document type declaration"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string f = file("kept.xml");
        write_file(f, "<old/>\n");
        gentest::Result r = run(
            xmlmodel(std::string("parameters\n  OUT = \"\"\nend-parameters\n"
                                 "declarations\n d: xmldoc\n n: integer\nend-declarations\n") +
                     c.build + "\nsave(d, text(OUT))\nwriteln(\"after\")\n"),
            ("OUT=\"" + f + "\"").c_str());
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(std::string("XML: document not well-formed (") + c.fault +
                             "): not saved."),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find("after"), std::string::npos) << r.out;
        EXPECT_EQ(gentest::slurp(f), "<old/>\n");
    }
    /* blank text, comments and processing instructions around the root,
     * a document type declaration before it and data after it stand */
    std::string f = file("fine.xml");
    gentest::Result r = run(
        xmlmodel("parameters\n  OUT = \"\"\nend-parameters\n"
                 "declarations\n d: xmldoc\n n: integer\nend-declarations\n"
                 "n := addnode(d, 0, XML_LASTCHILD, XML_DATA, \"<!DOCTYPE a [<!ENTITY e 'v'>]>\")\n"
                 "n := addnode(d, 0, XML_LASTCHILD, XML_TXT, \" \")\n"
                 "n := addnode(d, 0, XML_LASTCHILD, XML_COM, \"c\")\n"
                 "n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"a\")\n"
                 "n := addnode(d, n, XML_LASTCHILD, XML_DATA, \"&e;\")\n"
                 "n := addnode(d, 0, XML_LASTCHILD, XML_PINST, \"p\", text(\"x\"))\n"
                 "n := addnode(d, 0, XML_LASTCHILD, XML_DATA, \"after <b>\")\n"
                 "save(d, text(OUT))\n"),
        ("OUT=\"" + f + "\"").c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    Cmd lint = run_cmd("xmllint --noout --noent " + q(f) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.out << gentest::slurp(f);
    EXPECT_NE(gentest::slurp(f).find("<!DOCTYPE a [<!ENTITY e 'v'>]>"), std::string::npos);
}

TEST_F(Save, IndentationModes)
{
    std::string body = R"(
declarations
  d: xmldoc
  r, n: integer
end-declarations
r := addnode(d, 0, XML_LASTCHILD, XML_ELT, "r")
n := addnode(d, r, "a", text("1"))
n := addnode(d, r, XML_LASTCHILD, XML_ELT, "b")
n := addnode(d, n, "c", true)
setattr(d, r, "k", 2)
)";
    EXPECT_EQ(output(xmlmodel(body + "save(d, text(\"\"))")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r k=\"2\">\n  <a>1</a>\n  <b>\n"
              "    <c>true</c>\n  </b>\n</r>\n");
    EXPECT_EQ(output(xmlmodel(body + "setindentmode(d, XML_NONE)\nsave(d, text(\"\"))")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r k=\"2\"><a>1</a><b><c>true</c></b>"
              "</r>\n");
    EXPECT_EQ(output(xmlmodel(body + "save(d, getfirstchild(d, r), text(\"\"))")),
              "<a>1</a>\n");
}

TEST_F(Save, EncodeAndDecode)
{
    /* a text ending in '&' once gave a reference name of length -1 */
    EXPECT_EQ(output(xmlmodel(R"(writeln(xmlencode(text("a'b&c<")))
writeln(xmldecode(text("&lt;x&#65;;&amp")))
writeln(xmldecode(text("a&")))
writeln(xmldecode(text("plain")))
)")),
              "a&apos;b&amp;c&lt;\n<x?;&amp\na&\nplain\n");
}

} // namespace
