/*
 * Event parsing: xmlparse reports the same events as Python's xml.sax on
 * the same file (start tags with their attributes read by xmlattr, end
 * tags, texts merged across read blocks and references, CDATA sections,
 * comments, processing instructions), with and without trimming; a
 * malformed replacement text of an internal entity ends the parse where
 * Python's parser ends it, with its error; and its refusals and stops.
 */
#include "xmlfixture.h"

using namespace xmltest;

namespace {

const char *const EVENTS = R"(model ev
uses "vlxml"
parameters
  IN = ""
  OPT = 0
end-parameters
declarations
  F: array(0..7) of string
  nt, vt: text
end-declarations
function onopen(x: integer, name: text, n: integer): integer
  write("O[", name, "]")
  forall(i in 1..n) do
    xmlattr(i, nt, vt)
    write("[", nt, "=", vt, "]")
  end-do
  writeln
  returned := 0
end-function
function onclose(x: integer): integer
  writeln("C")
  returned := 0
end-function
function ontext(x: integer, k: integer, t: text): integer
  writeln(k, "[", t, "]")
  returned := 0
end-function
function onpi(x: integer, t: text, d: text): integer
  writeln("P[", t, "][", d, "]")
  returned := 0
end-function
F(XML_FCT_TXT) := "ontext"
F(XML_FCT_CDATA) := "ontext"
F(XML_FCT_COM) := "ontext"
F(XML_FCT_PINST) := "onpi"
F(XML_FCT_OPEN_ELT) := "onopen"
F(XML_FCT_CLOSE_ELT) := "onclose"
fopen(IN, F_INPUT)
writeln("result ", xmlparse(F, OPT, 0))
fclose(F_INPUT)
end-model
)";

class Events : public XmlTest {};

TEST_F(Events, SameEventsAsSax)
{
    std::string f = file("events.xml");
    std::string big(5000, 'w');
    big[1000] = '\n';
    write_file(f, "<?xml version=\"1.0\"?>\n<?first pi?>\n<!--a--><!--b-->\n<root a=\"1\" b='x&amp;y'>\n"
                  "  <item n=\"&#65;\">  text &lt;with&gt; refs &#x263A; </item>\n"
                  "  <![CDATA[ <raw> & ]]>\n  <![CDATA[]]>\n  <e/>\n  <!-- inner -->\n"
                  "  <long>" + big + "</long>\n  <?pi data here?>\n</root>\n<!--after-->\n");
    load_model(EVENTS);
    for (const char *opt : {"0", "1"}) {
        gentest::Result r = run_loaded("IN=\"" + f + "\",OPT=" + opt);
        ASSERT_EQ(r.status, 0) << r.err;
        Cmd sax = run_cmd("python3 " + q(support_dir() + "/sax_events.py") + " " + q(f) + " " +
                          opt);
        size_t k = 0;
        while (k < r.out.size() && k < sax.out.size() && r.out[k] == sax.out[k])
            k++;
        EXPECT_EQ(k, sax.out.size()) << "option " << opt << ": first difference at " << k
                                     << ": " << r.out.substr(k > 40 ? k - 40 : 0, 120)
                                     << "\n--- sax:\n" << sax.out.substr(k > 40 ? k - 40 : 0, 120);
        EXPECT_EQ(r.out.size(), sax.out.size());
    }
}

/* References stay unexpanded (data), yet a replacement text that a plain
 * parser refuses ends the parse at the reference: the events before it,
 * result 1 and the same error as Python's parser, also when the reference
 * comes in a later read block than the declaration. */
TEST_F(Events, MalformedEntityTextsEndTheParseAsAPlainParserDoes)
{
    std::string many;
    for (int k = 0; k < 400; k++)
        many += "<i n=\"" + std::to_string(k) + "\"/>\n";
    static const struct {
        const char *what, *entities, *body;
    } cases[] = {
        {"recursion", "<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">", "\n <s/>&a;<t/>"},
        {"an end tag of the document", "<!ENTITY e \"</r>\">", "&e;"},
        {"an unclosed token", "<!ENTITY e \"a<b\">", "<p/>&e;"},
        {"an undefined entity", "<!ENTITY e \"x&undef;\">", "<p>t</p>&e;<q/>"},
        {"in a later block", "<!ENTITY e \"</r>\">", "MANY&e;<after/>"},
    };
    load_model(EVENTS);
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string body = c.body;
        if (body.compare(0, 4, "MANY") == 0)
            body = many + body.substr(4);
        std::string f = file("ent.xml");
        write_file(f, std::string("<!DOCTYPE r [") + c.entities + "]>\n<r>" + body + "</r>\n");
        gentest::Result r = run_loaded("IN=\"" + f + "\",OPT=0");
        ASSERT_EQ(r.status, 0) << r.err;
        Cmd sax = run_cmd("python3 " + q(support_dir() + "/sax_events.py") + " " + q(f) + " 0");
        size_t cut = sax.out.find("result 1\nerror ");
        ASSERT_NE(cut, std::string::npos) << sax.out;
        EXPECT_EQ(r.out, sax.out.substr(0, cut + 9));
        std::string error = sax.out.substr(cut + 15);
        EXPECT_NE(r.err.find("XML: Expat error " + error.substr(0, error.size() - 1) + ".\n"),
                  std::string::npos)
            << r.err << " (Python: " << error << ")";
    }
    /* a well-formed replacement text stays a reference */
    std::string f = file("fine.xml");
    write_file(f, "<!DOCTYPE r [<!ENTITY e \"<q>v</q>\">]>\n<r>&e;</r>\n");
    gentest::Result r = run_loaded("IN=\"" + f + "\",OPT=0");
    EXPECT_EQ(r.out, "O[r]\nC\nresult 0\n") << r.err;
}

TEST_F(Events, RefusalsAndStops)
{
    std::string f = file("small.xml");
    write_file(f, "<r><a x=\"1\"/><b/></r>");
    static const struct {
        const char *decl, *call, *out, *err;
    } cases[] = {
        /* a start-tag function returning 5 ends the parse quietly */
        {"function o(x: integer, n: text, k: integer): integer\n returned := 5\nend-function",
         "F(XML_FCT_OPEN_ELT) := \"o\"\nwriteln(xmlparse(F, 0, 1))", "5\n", ""},
        /* a negative result is reported with Expat's text for the abort */
        {"function o(x: integer, n: text, k: integer): integer\n returned := -1\nend-function",
         "F(XML_FCT_OPEN_ELT) := \"o\"\nwriteln(xmlparse(F, 0, 1))", "-1\n",
         "XML: Expat error (1,3): parsing aborted."},
        /* a function of the wrong signature is refused before any reading */
        {"function o(x: integer, n: text): integer\n returned := 0\nend-function",
         "F(XML_FCT_OPEN_ELT) := \"o\"\nwriteln(xmlparse(F, 0, 1))", "",
         "XML: Function `function o(i|text|i):integer' not found."},
        {"", "F(XML_FCT_OPEN_ELT) := \"nothere\"\nwriteln(xmlparse(F, 0, 1))", "",
         "XML: Function `nothere' not found."},
        {"", "writeln(xmlparse(F, 0, 1, 2))", "", "XML: Invalid parameter for 'xmlparse'."},
        {"", "xmlattr(1, nt, nt)", "",
         "XML: This routine can only be called from the 'StartElt' function."},
    };
    for (auto &c : cases) {
        std::string src = std::string("model t\nuses \"vlxml\"\nparameters\n IN = \"\"\nend-parameters\n"
                                      "declarations\n F: array(0..7) of string\n nt: text\n"
                                      "end-declarations\n") +
                          c.decl + "\nfopen(IN, F_INPUT)\n" + c.call + "\nend-model\n";
        gentest::Result r = run(src, ("IN=\"" + f + "\"").c_str());
        EXPECT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.out, c.out) << c.call << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.call << ": " << r.err;
    }
}

} // namespace
