/*
 * The browser control without a display: what a page posts, cut into the
 * last message and its values (the decoding of each value), and the
 * messages of the browser's functions for wrong ids, wrong kinds and
 * browsers whose window is not open.
 */
#include <gtest/gtest.h>

#include "../../../compiler/gen/tests/genfixture.h"
#include "vltad_browser.h"

// Tests the browser control at two levels. The decoding and parsing functions are called directly,
// with tables of posted text and expected results. The functions of the language are called from a
// model whose window stays closed, so their answers come from the registered objects and no page
// is loaded.
DSO_INIT vltad_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace {

TEST(BrowserMessage, PostedValuesAreDecoded)
{
    // A percent sign without two hex digits after it is dropped and reading goes on at the next
    // character: in %%41 the first sign goes and %41 gives A. A plus that comes out of %2B stays a
    // plus.
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"x+y%21", "x y!"},   {"%4a%4A", "JJ"},   {"100%", "100"},     {"%zz1", "zz1"},
        {"%2", "2"},          {"a%2Bb", "a+b"},   {"%C3%A9", "\xC3\xA9"}, {"", ""},
        {"%%41", "A"},        {"+%20+", "   "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tad_browser_decode(c.in), c.out) << c.in;
}

TEST(BrowserMessage, PostDataBecomesLinesAndNamedValues)
{
    // The message is the post with each & turned into a line break, still encoded. A value starts
    // after the first =, so k=a=b gives a=b, and it is decoded. The first value of a name wins:
    // word, having no =, takes the empty name, and the later =v is ignored.
    struct Case {
        const char *post, *message;
        std::map<std::string, std::string> values;
    } cases[] = {
        {"a=1&b=x+y%21", "a=1\nb=x+y%21", {{"a", "1"}, {"b", "x y!"}}},
        {"a=1&a=2", "a=1\na=2", {{"a", "1"}}},
        {"&&k=a=b&", "\n\nk=a=b\n", {{"k", "a=b"}}},
        {"word&=v", "word\n=v", {{"", "word"}}},
        {"n=", "n=", {{"n", ""}}},
        {"", "", {}},
        /* names stay as posted */
        {"my+name=1", "my+name=1", {{"my+name", "1"}}},
    };
    for (const Case &c : cases) {
        // Both results start with old content, to show that the parser replaces it and does not
        // add to it.
        std::string message = "old";
        std::map<std::string, std::string> values = {{"old", "1"}};
        tad_browser_parse(c.post, &message, &values);
        EXPECT_EQ(message, c.message) << c.post;
        EXPECT_EQ(values, c.values) << c.post;
    }
}

class Browser : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vltad", vltad_init), 0);
    }
};

/* No window is opened: the functions answer from the objects alone. */
TEST_F(Browser, WrongIdsKindsAndClosedWindowsGiveTheirMessages)
{
    // The ids are drawn in the order w, br, bt, so the browser is 1000000001 and the button
    // 1000000002 in the messages below; 99 is never created.
    gentest::Result r = run(R"(model t
uses "vltad"
declarations
 w, br, bt: integer
end-declarations
w := TADid; br := TADid; bt := TADid
TADcreatewindow(w, 0, 0, 200, 100, "w")
TADcreatebrowser(w, br, 0, 0, 100, 50, "file:///start.html")
TADcreatebutton(w, bt, 0, 60, 50, 20, "OK")
writeln("m '", TADbrowsergetmessage(99), "' v '", TADbrowsergetvalue(99, "a"), "'")
writeln("m '", TADbrowsergetmessage(br), "' v '", TADbrowsergetvalue(br, "a"), "'")
writeln("m '", TADbrowsergetmessage(bt), "' v '", TADbrowsergetvalue(bt, "a"), "'")
TADbrowsergoto(99, "x")
TADbrowsergoto(br, "file:///other.html")
TADbrowsergoto(bt, "file:///other.html")
writeln("caption kept")
end-model
)");
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "m 'ERR: check for errors' v 'ERR: check for errors'\n"
                     "m '' v ''\n"
                     "m '' v ''\n"
                     "caption kept\n");
    // Id 99 is reported once by each of the three functions. The reads of br and bt are silent,
    // and the button gets the message about its window, not one about its kind.
    EXPECT_EQ(r.err, "TAD Error: Could not find object with id=\"99\".\n"
                     "TAD Error: Could not find object with id=\"99\".\n"
                     "TAD Error: Could not find object with id=\"99\".\n"
                     "TAD Error: Object with id=\"1000000001\" must be in a visible window.\n"
                     "TAD Error: Object with id=\"1000000002\" must be in a visible window.\n");
}

} // namespace
