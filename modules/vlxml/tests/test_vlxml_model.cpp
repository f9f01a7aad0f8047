/*
 * A model reads an XML data file (orders with attributes and nested
 * items), builds arrays from it, writes a changed document, and the result
 * matches the expected file byte for byte; Python's minidom checks the
 * totals and the summary against the input independently. Random
 * documents (texts and attribute values of every size class of the texts,
 * references, characters of every UTF-8 length, comments, CDATA) load and
 * save to the same canonical form as xmllint gives of the input.
 */
#include <functional>
#include <random>

#include "xmlfixture.h"

using namespace xmltest;

namespace {

class Model : public XmlTest {};

TEST_F(Model, OrdersToArraysAndBack)
{
    std::string out = file("orders_out.xml");
    std::string in = data_dir() + "/orders.xml";
    std::string params = "IN=\"" + in + "\",OUT=\"" + out + "\"";
    EXPECT_EQ(output(gentest::slurp(data_dir() + "/orders.vrl"), params.c_str()),
              "A1 bolt 100 0.25\nA1 nut 250 0.1\nB2 bolt 40 0.25\nB2 washer 3 1.5\n");
    EXPECT_EQ(gentest::slurp(out), gentest::slurp(data_dir() + "/orders_expected.xml"));
    Cmd check = run_cmd("python3 " + q(support_dir() + "/orders_check.py") + " " + q(in) + " " +
                        q(out));
    EXPECT_EQ(check.out, "ok\n");
}

/* A document loaded and saved unchanged in the manual mode keeps its
 * layout between nodes. */
TEST_F(Model, LoadSaveKeepsLayout)
{
    std::string in = file("layout.xml"), out = file("layout_out.xml");
    const char *doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <b x=\"1\"/>\n\n"
                      "    <c>word</c>\n  <!--note-->\n  <?pi data?>\n</a>\n";
    write_file(in, doc);
    std::string src = xmlmodel("parameters\n IN=\"\"\n OUT=\"\"\nend-parameters\n"
                               "declarations\n d: xmldoc\nend-declarations\n"
                               "load(d, text(IN))\nwriteln(getindentmode(d) = XML_MANUAL)\n"
                               "save(d, text(OUT))\n");
    EXPECT_EQ(output(src, ("IN=\"" + in + "\",OUT=\"" + out + "\"").c_str()), "true\n");
    EXPECT_EQ(gentest::slurp(out), doc);
}

TEST_F(Model, RandomDocumentsSaveToTheSameCanonicalForm)
{
    std::mt19937 rng(102);
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    static const char *const pieces[] = {"&amp;", "&lt;", "&gt;", "&quot;", "\xc3\xa9",
                                         "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\t", " ", "&#10;"};
    /* a text starts and ends with a letter: white space at either end of
     * a text is the layout of the nodes around it (hspace, vspace) */
    auto chars = [&]() {
        int len = pick(3) == 0 ? pick(3000) : pick(12);
        std::string s(1, 'a');
        for (int i = 0; i < len; i++)
            s += pick(20) < 12 ? std::string(1, (char)('a' + pick(26))) : pieces[pick(10)];
        return s + "z";
    };
    std::function<std::string(int)> element = [&](int depth) -> std::string {
        std::string e = "<e" + std::to_string(depth);
        for (int a = pick(4); a > 0; a--)
            e += " a" + std::to_string(a) + "=\"" + chars() + "\"";
        e += ">";
        for (int k = depth > 4 ? 0 : pick(5); k > 0; k--) {
            int what = pick(5);
            e += what == 0   ? element(depth + 1)
                 : what == 1 ? "<!--" + std::string(pick(40), 'c') + "-->" + chars() /* adjacent comments load as one */
                 : what == 2 ? "<![CDATA[" + std::string(pick(3000), 'x') + "<&]]>"
                             : chars();
        }
        return e + "</e" + std::to_string(depth) + ">";
    };
    std::string in = file("random.xml"), out = file("random_out.xml");
    load_model(xmlmodel("parameters\n IN=\"\"\n OUT=\"\"\nend-parameters\n"
                        "declarations\n d: xmldoc\nend-declarations\n"
                        "load(d, text(IN))\nsave(d, text(OUT))\n").c_str());
    for (int round = 0; round < 30; round++) {
        std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + element(0) + "\n";
        write_file(in, doc);
        unlink(out.c_str());
        gentest::Result r = run_loaded(("IN=\"" + in + "\",OUT=\"" + out + "\"").c_str());
        ASSERT_EQ(r.status, 0) << r.err << doc.substr(0, 200);
        Cmd want = run_cmd("xmllint --c14n " + q(in));
        Cmd got = run_cmd("xmllint --c14n " + q(out));
        ASSERT_FALSE(want.out.empty()) << doc.substr(0, 200);
        EXPECT_EQ(got.out, want.out) << doc.substr(0, 200);
    }
}

} // namespace
