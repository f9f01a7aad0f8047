/* The form file: the writer byte for byte, the reader's results and
 * defaults, the stable order of containers and round trips of texts. */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "form_editor.h"
#include "tad_formfile.h"

using namespace studio;

namespace {

// Prolog and opening root tag that the expected texts start with. As it declares windows-1252, an
// input built on it has its bytes above 0x7f read in that code page.
const char *const kHead = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                          "<tad_head CompactMode=\"1\" Language=\"English (United States)\" "
                          "LANGID=\"1033\">\n";

// The process id keeps test processes that run side by side apart; within one process each caller
// has to pass a name of its own.
std::string tempPath(const char *name)
{
    // An empty TMPDIR counts as unset, otherwise the path would start at the root folder.
    const char *t = getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/qen_studio_" + std::to_string(getpid()) + "_" + name;
}

/* loads a form text as the studio opens a form: from a file (this test's own) */
int loadThroughFile(FormEditor &f, const std::string &text, const char *name)
{
    std::string p = tempPath(name);
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before it is loaded. Binary mode keeps the line ends as written.
    std::ofstream(p, std::ios::binary) << text;
    int r = f.loadFormFile(p);
    unlink(p.c_str());
    return r;
}

} // namespace

TEST(FormFile, EmptyFormIsFiveLines)
{
    FormEditor f(1);
    // The number given to the constructor ends up in the form's name; the title stays empty and
    // the size is 500 by 500.
    EXPECT_EQ(f.writeFormXML(), std::string(kHead) +
                                    "   <form name=\"TAD_WINDOW_1\" title=\"\" width=\"500\" "
                                    "height=\"500\" posx=\"0\" posy=\"0\">\n"
                                    "   </form>\n</tad_head>\n");
}

TEST(FormFile, ObjectsAndGroupsByteForByte)
{
    FormEditor f(2);
    f.title = "Main";
    f.formX = -20;
    f.formY = 5;
    DesignerObject *b = f.createObject(Button, 40, 60, 0);
    DesignerObject *l = f.createObject(List, 10, 100, 0);
    // Neither visible nor enabled, but sorted, so only bit 8 is left in the state: 8.
    l->visible = false;
    l->disabled = true;
    l->sorted = true;
    DesignerObject *w = f.createObject(Browser, 200, 10, 0);
    // A browser's address is written in the caption attribute, in place of its caption, with &
    // escaped.
    w->url = "http://localhost/a?x=1&y=2";
    // The last argument makes the scroll bar vertical, which shows in the class SCROLLV, the
    // caption ScrollBarV and the upright size of 20 by 100.
    DesignerObject *v = f.createObject(Scroll, 300, 10, 1);
    v->disabled = true;
    f.selection = {b, l};
    StudioGroup *g = f.promoteSelection();
    // The enabled choice is left as promotion made it, undecided, so the state is 16 + 1 = 17.
    g->visible = 1;
    f.selection = {v};
    StudioGroup *h = f.promoteSelection();
    h->visible = 0;
    h->enabled = 0;
    h->editorVisible = false;
    std::string expect = std::string(kHead) +
        "   <form name=\"TAD_WINDOW_2\" title=\"Main\" width=\"500\" height=\"500\" posx=\"-20\" posy=\"5\">\n"
        "      <object id=\"1\" caption=\"Button\" state=\"3\" name=\"TAD_BUTTON_1\" width=\"100\" height=\"30\" posx=\"40\" posy=\"60\" class=\"BUTTON\" />\n"
        "      <object id=\"2\" caption=\"List\" state=\"8\" name=\"TAD_LIST_1\" width=\"100\" height=\"30\" posx=\"10\" posy=\"100\" class=\"LIST\" />\n"
        "      <object id=\"3\" caption=\"http://localhost/a?x=1&amp;y=2\" state=\"3\" name=\"TAD_BROWSER_1\" width=\"150\" height=\"100\" posx=\"200\" posy=\"10\" class=\"BROWSER\" />\n"
        "      <object id=\"4\" caption=\"ScrollBarV\" state=\"1\" name=\"TAD_SCROLL_1\" width=\"20\" height=\"100\" posx=\"300\" posy=\"10\" class=\"SCROLLV\" />\n"
        "      <group id=\"1\" name=\"Group_1\" state=\"17\" editorvisible=\"1\">\n"
        "        <member name=\"TAD_BUTTON_1\" />\n"
        "        <member name=\"TAD_LIST_1\" />\n"
        "      </group>\n"
        "      <group id=\"2\" name=\"Group_2\" state=\"48\" editorvisible=\"0\">\n"
        "        <member name=\"TAD_SCROLL_1\" />\n"
        "      </group>\n"
        "   </form>\n</tad_head>\n";
    EXPECT_EQ(f.writeFormXML(), expect);
}

TEST(FormFile, StateWords)
{
    // The arguments are visible, disabled and sorted. Visible adds 1, enabled adds 2 and sorted
    // adds 8, so a visible, enabled, unsorted object gives 1 + 2 = 3.
    EXPECT_EQ(tadform::objectState(true, false, false), 3);
    EXPECT_EQ(tadform::objectState(false, true, true), 8);
    EXPECT_EQ(tadform::objectState(true, true, false), 1);
    // Each of the two choices has a bit saying that it is set and a bit for its value: 16 and 1
    // for visible, 32 and 2 for enabled. With -1 neither bit is written, so (-1, 1) gives 32 + 2 =
    // 34 and (0, 0) gives 16 + 32 = 48.
    EXPECT_EQ(tadform::groupState(1, -1), 17);
    EXPECT_EQ(tadform::groupState(0, 0), 48);
    EXPECT_EQ(tadform::groupState(-1, 1), 34);
    EXPECT_EQ(tadform::groupState(-1, -1), 0);
    // Codes 0 and 18 lie just outside the valid range 1 to 17 and have to come back as 0.
    for (int code = 0; code <= 18; code++)
        for (bool vert : {false, true}) {
            // Starts as the opposite of the expected flag wherever the flag matters, so classCode
            // has to write it and cannot pass by leaving it alone. Only code 13 keeps the vertical
            // flag.
            bool back = !vert;
            int c = tadform::classCode(tadform::className(code, vert), &back);
            EXPECT_EQ(c, code >= 1 && code <= 17 ? code : 0) << code;
            EXPECT_EQ(back, code == 13 && vert) << code;
        }
    bool v;
    EXPECT_EQ(tadform::classCode("button", &v), 0); /* compared with case */
}

TEST(FormFile, ContainersComeFirstInAStableOrder)
{
    FormEditor f;
    f.createObject(Button, 0, 0, 0);
    f.createObject(Group, 0, 0, 0)->name = "A";
    f.createObject(List, 0, 0, 0);
    f.createObject(Tab, 0, 0, 0)->name = "B";
    std::string first = f.writeFormXML();
    std::vector<std::string> order;
    for (const auto &o : f.objects())
        order.push_back(o->name);
    // The group and the tab move ahead of the button and the list, while each pair keeps its order
    // of creation. The check is on the editor's own list, not just on the text.
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "TAD_BUTTON_1", "TAD_LIST_1"}));
    /* an unchanged form writes the same text again: it never looks modified */
    f.lastSavedText = first;
    EXPECT_FALSE(f.modified());
    EXPECT_EQ(f.writeFormXML(), first);
}

TEST(FormFile, ReadBackTextsIdsAndDefaults)
{
    FormEditor f;
    DesignerObject *a = f.createObject(Input, 10, 10, 0);
    // Holds the characters that need escaping in an attribute. A bare tab would be turned into a
    // space by an XML parser, so it survives only as a reference.
    a->caption = "say \"hi\" & <bye>\ttab";
    DesignerObject *e = f.createObject(Editor, 10, 50, 0);
    // The literal is split after \x9f and \xac because the e and the 5 that follow are hex digits
    // and would be taken into the escape.
    e->caption = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac" "5 \xe2\x9c\x93 \xe6\xbc\xa2"; /* cp1252 and beyond */
    e->caption += std::string(1500, 'x');
    DesignerObject *br = f.createObject(Browser, 10, 200, 0);
    br->url = "http://localhost/";
    DesignerObject *h = f.createObject(Scroll, 400, 10, 0);
    f.selection = {a, h};
    f.promoteSelection();
    std::string text = f.writeFormXML();
    /* the euro sign is one windows-1252 byte; the others references */
    EXPECT_NE(text.find("Gr\xfc\xdf" "e \x80" "5 &#10003; &#28450;"), std::string::npos);
    FormEditor g;
    ASSERT_EQ(loadThroughFile(g, text, "roundtrip.rsc"), 0);
    ASSERT_EQ(g.objects().size(), 4u);
    EXPECT_EQ(g.objects()[0]->caption, a->caption);
    EXPECT_EQ(g.objects()[1]->caption, e->caption); /* uncut */
    EXPECT_EQ(g.objects()[2]->url, "http://localhost/");
    // The caption attribute carried the address, so the reader puts it into url and the caption is
    // the class's default again.
    EXPECT_EQ(g.objects()[2]->caption, "Browser");
    EXPECT_EQ(g.objects()[3]->code, Scroll);
    EXPECT_FALSE(g.objects()[3]->vertical);
    EXPECT_EQ(g.groups.at(1)->members.size(), 2u);
    EXPECT_EQ(g.writeFormXML(), text);
    EXPECT_FALSE(g.modified());

    /* ids are the new editor's; an empty caption becomes a blank; unknown
       classes and WINDOW make nothing; a repeated group id adds members */
    std::string file = std::string(kHead) +
        "<form name=\"F\" title=\"T\" width=\"300\" height=\"200\">"
        "<object id=\"5\" class=\"BUTTON\" name=\"b\" caption=\"\" state=\"3\"/>"
        "<object id=\"9\" class=\"WINDOW\" name=\"w\"/>"
        "<object id=\"10\" class=\"button\" name=\"x\"/>"
        "<object id=\"12\" class=\"TEXT\" name=\"t\" state=\"1\"/>"
        "<object id=\"13\" class=\"SCROLLV\" name=\"s\" state=\"11\"/>"
        "<group id=\"4\" name=\"\" state=\"34\"><member name=\"B\"/><member name=\"nobody\"/></group>"
        "<group id=\"4\" name=\"other\" state=\"0\"><member name=\"t\"/></group>"
        "</form></tad_head>";
    FormEditor r;
    ASSERT_EQ(loadThroughFile(r, file, "read.rsc"), 0);
    // Of the five object elements WINDOW and the lower-case button are dropped, and the three that
    // remain are numbered from 1 whatever ids the file gave.
    ASSERT_EQ(r.objects().size(), 3u);
    EXPECT_EQ(r.objects()[0]->id, 1);
    EXPECT_EQ(r.objects()[1]->id, 2);
    EXPECT_EQ(r.objects()[2]->id, 3);
    EXPECT_EQ(r.objects()[0]->caption, " ");
    // State 1 alone would leave t visible but disabled. The group's 34 turns enabled on, and the
    // state 0 of the repeated element does not undo that, although t joins only there.
    EXPECT_FALSE(r.objects()[1]->disabled); /* the group (enabled on) applied to t */
    EXPECT_TRUE(r.objects()[2]->vertical);
    // 11 is 1 + 2 + 8: visible, enabled and sorted.
    EXPECT_TRUE(r.objects()[2]->sorted);
    ASSERT_EQ(r.groups.size(), 1u);
    // An empty group name is replaced by one made from the id, and the name in the repeated
    // element is ignored.
    EXPECT_EQ(r.groups.at(4)->name, "Group_4");
    EXPECT_EQ(r.groups.at(4)->enabled, 1);
    // 34 lacks bit 16, so the group has no say on visibility.
    EXPECT_EQ(r.groups.at(4)->visible, -1);
    // B finds the object b whatever the case, nobody matches nothing and is skipped, and t comes
    // from the second element.
    EXPECT_EQ(r.groups.at(4)->members.size(), 2u);
    EXPECT_EQ(r.name, "F");
    EXPECT_EQ(r.formWidth, 300);
}

TEST(FormFile, LoadResults)
{
    FormEditor f;
    // The results are 0 for a form that was read, 1 for a file that could not be opened and 2 for
    // contents that are not a form.
    EXPECT_EQ(f.loadFormFile(tempPath("nosuch.rsc")), 1);
    std::string p = tempPath("bad.rsc");
    std::ofstream(p) << "not xml";
    EXPECT_EQ(f.loadFormFile(p), 2);
    std::ofstream(p) << "<other/>";
    EXPECT_EQ(f.loadFormFile(p), 2);
    std::ofstream(p) << "<tad_head><form name=\"X\"/></tad_head>";
    EXPECT_EQ(f.loadFormFile(p), 0);
    EXPECT_EQ(f.name, "X");
    // Root passes over permission bits, so the read-only case would not fail for it.
    if (geteuid() != 0) {
        chmod(p.c_str(), 0444);
        FormEditor g;
        // The file can still be read, yet the load is refused: the loader wants a file that it can
        // also write.
        EXPECT_EQ(g.loadFormFile(p), 1);
    }
    unlink(p.c_str());
}

TEST(FormFile, ReaderEncodingsAndNumbers)
{
    struct Case {
        const char *what;
        std::string bytes;
        int result;
        const char *caption; /* UTF-8 */
    } cases[] = {
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><tad_head>"
                         "<o caption=\"\x80 \xe9\"/></tad_head>", 0, "\xe2\x82\xac \xc3\xa9"},
        {"no declaration: UTF-8", "<tad_head><o caption=\"\xc3\xa9\"/></tad_head>", 0, "\xc3\xa9"},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><tad_head>"
                       "<o caption=\"\xe9\"/></tad_head>", 0, "\xc3\xa9"},
        {"references", "<tad_head><o caption=\"&#10003;&amp;&#10;\"/></tad_head>", 0,
         "\xe2\x9c\x93&\n"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-nosuch\"?><tad_head/>", 2, ""},
        {"UTF-8 declared, bad bytes", "<tad_head><o caption=\"\xe9\"/></tad_head>", 2, ""},
        {"other root", "<form/>", 2, ""},
    };
    for (const Case &c : cases) {
        tadform::Element root;
        // Without a declaration the bytes have to be valid UTF-8, so the lone \xe9 gives 2, while
        // the same byte under ISO-8859-1 is read as é.
        ASSERT_EQ(tadform::parseText(c.bytes, &root), c.result) << c.what;
        if (c.result == 0) {
            // Texts come out as UTF-8 whatever the encoding of the file.
            EXPECT_EQ(tadform::textAttr(root.children.at(0), "caption"), c.caption) << c.what;
        }
    }
    tadform::Element e;
    e.attrs = {{"a", "12"}, {"b", "-7"}, {"c", ""}, {"d", "1x"}, {"e", "4294967295"},
               {"f", "4294967296"}, {"g", "-"}};
    struct {
        const char *name;
        long long value;
        bool ok;
    } nums[] = {{"a", 12, true}, {"b", -7, true}, {"c", 99, true}, {"d", 99, false},
                {"e", 4294967295LL, true}, {"f", 99, false}, {"g", 99, false}, {"z", 99, true}};
    // A missing or empty attribute gives the default and is no error; a malformed or too large one
    // gives the default and clears ok. The largest value taken is 4294967295, and one more is
    // refused.
    for (auto &n : nums) {
        bool ok = true;
        EXPECT_EQ(tadform::intAttr(e, n.name, 99, &ok), n.value) << n.name;
        EXPECT_EQ(ok, n.ok) << n.name;
    }
}
