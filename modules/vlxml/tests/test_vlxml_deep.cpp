/*
 * Deep documents: loading refuses XML nested deeper than 10000 elements
 * with the same limit and message as JSON, keeping what was built above;
 * saving keeps the indentation within 40 columns, so that a document
 * nested 10000 levels deep (or saved with a huge indentation step) saves
 * within a small factor of its own size, and reads back to the same
 * document.
 */
#include "xmlfixture.h"

using namespace xmltest;

namespace {

/* Loads F as XML (J = 0) or JSON (J = 1), saves it to O with the
 * indentation mode M (-1: as loaded) and step K (-1: as loaded), and again
 * to C without indentation. */
const char *const LOAD_SAVE = R"(model t
uses "vlxml"
parameters
  F = ""
  O = ""
  C = ""
  J = 0
  M = -1
  K = -1
end-parameters
declarations
  d: xmldoc
end-declarations
setparam("ioctrl", true)
if J = 1 then
  jsonload(d, text(F))
else
  load(d, text(F))
end-if
writeln("loaded ", getparam("iostatus"))
if M >= 0 then
  setindentmode(d, M)
end-if
if K >= 0 then
  setindentskip(d, K)
end-if
if J = 1 then
  jsonsave(d, text(O))
else
  save(d, text(O))
end-if
setindentmode(d, XML_NONE)
if J = 1 then
  jsonsave(d, text(C))
else
  save(d, text(C))
end-if
writeln("saved ", getparam("iostatus"))
end-model
)";

std::string nested(int json, int levels, bool closed)
{
    std::string s;
    for (int i = 0; i < levels; i++)
        s += json ? "[" : "<a>";
    if (closed)
        for (int i = 0; i < levels; i++)
            s += json ? "]" : "</a>";
    return s;
}

class Deep : public XmlTest {
  protected:
    gentest::Result load_save(int json, const std::string &doc, int mode, int skip,
                              std::string *saved, std::string *compact)
    {
        std::string in = file(json ? "in.json" : "in.xml");
        std::string out = file("out"), flat = file("flat");
        write_file(in, doc);
        unlink(out.c_str());
        unlink(flat.c_str());
        gentest::Result r = run_loaded("F=\"" + in + "\",O=\"" + out + "\",C=\"" + flat +
                                       "\",J=" + std::to_string(json) + ",M=" +
                                       std::to_string(mode) + ",K=" + std::to_string(skip));
        *saved = gentest::slurp(out);
        *compact = gentest::slurp(flat);
        return r;
    }
};

/* Every line of an indented save starts with at most 40 blanks, and the
 * size stays within a small factor of the document's; the document is the
 * same (its compact form is the input). */
TEST_F(Deep, IndentationStaysWithinFortyColumns)
{
    const struct {
        int json;
        std::string doc;
        int mode, skip;
        size_t factor; /* the saved size is at most this times the input's */
    } cases[] = {
        {1, nested(1, 10000, true), -1, -1, 45},
        {0, nested(0, 10000, true), 0, -1, 15},
        {1, "{\"a\":[[[[1]]]],\"b\":{\"c\":{\"d\":2}}}", -1, 1000000000, 45},
        {0, "<r><s><t><u>x</u></t></s></r>", 0, 1000000000, 45},
    };
    load_model(LOAD_SAVE);
    for (auto &c : cases) {
        std::string saved, compact;
        gentest::Result r = load_save(c.json, c.doc, c.mode, c.skip, &saved, &compact);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "loaded 0\nsaved 0\n") << r.err;
        EXPECT_LE(saved.size(), c.factor * c.doc.size()) << c.doc.substr(0, 40);
        std::istringstream lines(saved);
        std::string line;
        size_t widest = 0;
        while (std::getline(lines, line))
            widest = std::max(widest, line.find_first_not_of(' '));
        EXPECT_EQ(widest, 40u) << c.doc.substr(0, 40);
        /* the same document: the indented form without its line breaks and
         * indentation is the compact one, which for JSON is the input */
        std::string joined;
        for (size_t i = 0; i < saved.size(); i++) {
            if (saved[i] != '\n') {
                joined += saved[i];
                continue;
            }
            while (i + 1 < saved.size() && saved[i + 1] == ' ')
                i++;
        }
        EXPECT_EQ(joined + "\n", compact) << c.doc.substr(0, 40);
        if (c.json) {
            EXPECT_EQ(compact, c.doc + "\n");
        }
    }
}

/* XML nests as deep as JSON: 10000 levels load, one more is refused with
 * its place and the reason; the levels above stay in the document, which
 * saves within a small factor of its size. */
TEST_F(Deep, XmlNestingDeeperThanJsonsLimitIsRefused)
{
    const struct {
        int json, levels;
        bool closed;
        const char *err; /* null: loads */
    } cases[] = {
        {0, 10000, true, nullptr},
        {1, 10000, true, nullptr},
        {0, 10001, true, "XML: XML parser error (1,30000): nesting deeper than 10000 levels.\n"},
        {1, 10001, true, "XML: JSON parser error (1,10001): nesting deeper than 10000 levels.\n"},
        {0, 1000000, false, "XML: XML parser error (1,30000): nesting deeper than 10000 levels.\n"},
    };
    load_model(LOAD_SAVE);
    for (auto &c : cases) {
        std::string doc = nested(c.json, c.levels, c.closed), saved, compact;
        gentest::Result r = load_save(c.json, doc, 0, -1, &saved, &compact);
        ASSERT_EQ(r.status, 0) << r.err;
        if (!c.err) {
            EXPECT_EQ(r.out, "loaded 0\nsaved 0\n") << c.levels << r.err;
            continue;
        }
        EXPECT_NE(r.out.substr(0, 9), "loaded 0\n") << c.levels;
        EXPECT_EQ(r.err.substr(0, strlen(c.err)), c.err) << c.levels;
        EXPECT_LE(saved.size(), 30 * (size_t)10000 * 7) << c.levels;
    }
}

} // namespace
