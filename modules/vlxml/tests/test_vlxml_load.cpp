/*
 * Loading: the declared encoding is honoured, for files in UTF-8, UTF-16
 * with a byte-order mark in both byte orders and without one, ISO-8859-1
 * and code pages of the text library (single- and multi-byte), with
 * characters beyond ASCII on the declaration's own line; each is loaded,
 * saved as UTF-8 and compared with the same document written by Python's
 * codecs. An encoding nobody knows is refused; a parse error names Expat's
 * line; the white-space bookkeeping of the loader.
 */
#include "xmlfixture.h"

using namespace xmltest;

namespace {

const char *const RESAVE = R"(model t
uses "vlxml"
parameters
  IN = ""
  OUT = ""
end-parameters
declarations
  d: xmldoc
end-declarations
setparam("ioctrl", true)
load(d, text(IN))
writeln(getparam("iostatus") = 0, " ", getencoding(d))
setencoding(d, "UTF-8")
save(d, text(OUT))
end-model
)";

class Load : public XmlTest {};

TEST_F(Load, DeclaredEncodingsAreHonoured)
{
    Cmd gen = run_cmd("python3 " + q(support_dir() + "/make_encoded.py") + " " + q(dir));
    ASSERT_EQ(gen.status, 0);
    std::istringstream names(gen.out);
    load_model(RESAVE);
    std::string name;
    int count = 0;
    while (std::getline(names, name)) {
        std::string in = dir + "/" + name + ".xml", want = dir + "/" + name + ".want";
        this->made.push_back(in);
        this->made.push_back(want);
        std::string out = file(name + ".out");
        gentest::Result r = run_loaded("IN=\"" + in + "\",OUT=\"" + out + "\"");
        EXPECT_EQ(r.out.substr(0, 5), "true ") << name << ": " << r.err;
        EXPECT_EQ(gentest::slurp(out), gentest::slurp(want)) << name << ": " << r.err;
        count++;
    }
    EXPECT_EQ(count, 8);
}

TEST_F(Load, RefusalsAndErrors)
{
    static const struct {
        const char *doc, *err;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"x-no-such-code\"?><r/>",
         "XML: encoding `x-no-such-code' not supported."},
        {"<r>\n <a>\n </b>\n</r>", "XML: Expat error (3,3): mismatched tag."},
        {"", "XML: Expat error (1,0): no element found."},
    };
    load_model(RESAVE);
    for (auto &c : cases) {
        std::string in = file("bad.xml"), out = file("bad.out");
        write_file(in, c.doc);
        gentest::Result r = run_loaded("IN=\"" + in + "\",OUT=\"" + out + "\"");
        EXPECT_EQ(r.out.substr(0, 6), "false ") << c.doc;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.doc << ": " << r.err;
    }
}

/* Element and attribute names come back as written when names change
 * from sibling to sibling and from depth to depth (the loader reuses the
 * word it interned for a name the parser hands again), with a name longer
 * than the parser's first buffer and names beyond ASCII. */
TEST_F(Load, NamesComeBackAsWritten)
{
    const std::string lng = "n" + std::string(300, 'x');
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n <a x=\"1\"/>\n"
                             " <bb y=\"2\" x=\"3\"/>\n <a q=\"4\"><a><b z=\"5\"/></a></a>\n"
                             " <ccc x=\"6\" yy=\"7\"/>\n <" + lng;
    const std::string tail = lng + "=\"8\"/>\n <\xc3\xa9t\xc3\xa9 \xc3\xa0=\"9\"/>\n <b/>\n</r>";
    std::string in = file("names.xml"), out = file("names.out");
    write_file(in, head + " " + tail + "\n");
    load_model(RESAVE);
    gentest::Result r = run_loaded("IN=\"" + in + "\",OUT=\"" + out + "\"");
    EXPECT_EQ(r.out, "true UTF-8\n") << r.err;
    /* the long attribute continues the list on a line of its own */
    EXPECT_EQ(gentest::slurp(out), head + "\n  " + tail + "\n");
}

TEST_F(Load, WhiteSpaceAndMerging)
{
    std::string in = file("ws.xml");
    write_file(in, "<r>\n  <a>  word  </a>\n  <b>x&amp;y</b><!--1--><!--2--><!---->"
                   "<![CDATA[]]><c>one\ntwo</c>\n</r>");
    std::string src = xmlmodel(R"(parameters
  IN = ""
end-parameters
declarations
  d: xmldoc
end-declarations
load(d, text(IN))
procedure show(k: integer)
  declarations
    c: integer
  end-declarations
  write(getname(d, k), ":", getvspace(d, k), ",", gethspace(d, k))
  if gettype(d, k) <> XML_ELT then
    write("[", getvalue(d, k), "]")
  end-if
  writeln
  c := getfirstchild(d, k)
  while (c >= 0) do
    show(c)
    c := getnext(d, c)
  end-do
end-procedure
show(getfirstchild(d, 0))
)");
    EXPECT_EQ(output(src, ("IN=\"" + in + "\"").c_str()),
              "r:0,0\na:1,2\n#text:0,2[word]\nb:1,2\n#text:0,0[x&y]\n#comment:0,0[12]\n"
              "#cdata-section:0,0[]\nc:0,0\n#text:0,0[one\ntwo]\n");
}

} // namespace
