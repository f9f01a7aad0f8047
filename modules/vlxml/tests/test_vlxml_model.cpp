/*
 * A model reads an XML data file (orders with attributes and nested
 * items), builds arrays from it, writes a changed document, and the result
 * matches the expected file byte for byte; Python's minidom checks the
 * totals and the summary against the input independently.
 */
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

} // namespace
