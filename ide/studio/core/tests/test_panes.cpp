/* The events dialog's lists and choices, the property pane's limits and
 * tri-state texts, the viewport's map. */
#include <gtest/gtest.h>

#include "panes.h"

using namespace studio;

TEST(EventsDialog, ListsForObjectsAndTheForm)
{
    FormEditor f;
    f.name = "MAIN";
    // The choices are shared by all calls and outlive the editor, so they are cleared here and
    // again at the end to keep other tests independent of this one.
    eventChoices() = {};
    DesignerObject *l = f.createObject(List, 0, 0, 0);
    std::vector<std::string> docs = {"Z:\\Models\\A.VRL", "z:\\models\\b.vrl", "z:\\models\\a.vrl",
                                     "z:\\models\\data.dat"};
    EventsDialogContent d = eventsDialogContent(f, docs);
    EXPECT_EQ(d.type, "LIST");
    EXPECT_EQ(d.name, l->name);
    EXPECT_EQ(d.events.size(), 10u);
    EXPECT_EQ(d.events.back(), "SELECTION");
    EXPECT_EQ(d.selectedEvent, -1);
    /* the paths as opened, each once whatever its case */
    EXPECT_EQ(d.files, (std::vector<std::string>{"Z:\\Models\\A.VRL", "z:\\models\\b.vrl",
                                                 kCreateNewFile, kOpenAnotherFile}));
    // With no file chosen before, the last entry, the one for opening another file, is selected.
    EXPECT_EQ(d.selectedFile, 3);
    /* SELECTION chosen for the list, then a button: nothing selected, the
       choice stays */
    eventChoices().lastEvent = "SELECTION";
    // The stored target is compared without case, so it finds b.vrl at index 1.
    eventChoices().lastTarget = "Z:\\MODELS\\B.VRL";
    EXPECT_EQ(eventsDialogContent(f, docs).selectedEvent, 9);
    // The new object becomes the current one, and the dialog describes that.
    f.createObject(Button, 0, 0, 0);
    d = eventsDialogContent(f, docs);
    EXPECT_EQ(d.type, "BUTTON");
    EXPECT_EQ(d.selectedEvent, -1);
    EXPECT_EQ(d.selectedFile, 1);
    // With no current object the dialog is about the form itself, under the form's name.
    f.current = nullptr;
    d = eventsDialogContent(f, {});
    EXPECT_EQ(d.type, "WINDOW");
    EXPECT_EQ(d.name, "MAIN");
    // The blank after each event ends its name, so searching for "MENU " cannot match a longer
    // name that merely begins with MENU.
    std::string all;
    for (auto &e : d.events)
        all += e + " ";
    EXPECT_NE(all.find("MENU "), std::string::npos);
    EXPECT_NE(all.find("WINDOW_OPENED "), std::string::npos);
    EXPECT_EQ(all.find("PRESSED"), std::string::npos);
    EXPECT_EQ(all.find("SELECTION"), std::string::npos);
    eventChoices() = {};
}

TEST(PropertyPane, LimitsAndTexts)
{
    std::string shown;
    // The object has to end within the form: 500 - 100 = 400 is the highest position. The text is
    // set when the pane has to show a corrected number.
    EXPECT_EQ(limitPosition(450, 100, 500, &shown), 400);
    EXPECT_EQ(shown, "400");
    EXPECT_EQ(limitPosition(0, 100, 500, &shown), 0);
    EXPECT_EQ(shown, "0");
    EXPECT_EQ(limitPosition(-3, 100, 500, &shown), 0);
    // A position within the limits empties the text, which still held "0" from the calls before.
    EXPECT_EQ(limitPosition(120, 100, 500, &shown), 120);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(limitSize(0, 10, 500, &shown), 1);
    EXPECT_EQ(shown, "1");
    EXPECT_EQ(limitSize(-4, 10, 500, &shown), 1);
    // From position 10 at most 500 - 10 = 490 is left; the lower limit of a size is 1, not 0.
    EXPECT_EQ(limitSize(600, 10, 500, &shown), 490);
    EXPECT_EQ(fieldNumber("12x"), 12);
    EXPECT_EQ(fieldNumber("abc"), 0);
    struct {
        int s;
        const char *vis, *dis;
    } tri[] = {{-1, "Ignore", "Ignore"}, {1, "True", "False"}, {0, "False", "True"}};
    for (auto &t : tri) {
        EXPECT_EQ(visibleText(t.s), t.vis);
        EXPECT_EQ(disabledText(t.s), t.dis);
        EXPECT_EQ(visibleFromText(t.vis), t.s);
        EXPECT_EQ(enabledFromDisabledText(t.dis), t.s);
    }
    EXPECT_EQ(visibleFromText("TRUE"), 1);
}

TEST(Viewport, AreaScaleAndDrag)
{
    Viewport v;
    // The square form is fitted into the 200 by 100 pane as a centred square of side 100, from 50
    // to 150, and 800 / 100 gives 8 form units per pixel.
    v.recompute(200, 100, 800, 800);
    EXPECT_EQ(v.area, (Rect{50, 0, 150, 100}));
    EXPECT_DOUBLE_EQ(v.scale, 8);
    v.recompute(100, 200, 800, 800);
    EXPECT_EQ(v.area, (Rect{0, 50, 100, 150}));
    EXPECT_DOUBLE_EQ(v.scale, 8);
    v.track(160, 80, 400, 240);
    // Offset and visible size are divided by the scale: 160 / 8 = 20, 80 / 8 = 10, and 50 by 30
    // for the size.
    EXPECT_EQ(v.map, (Rect{20, 10, 70, 40}));
    v.press(30, 30);
    int x = 0, y = 0;
    // The pointer moved 10 pixels to the right, which is 80 form units.
    ASSERT_TRUE(v.drag(40, 30, 400, 240, &x, &y));
    EXPECT_EQ(x, 160 + 80);
    EXPECT_EQ(y, 80);
    v.release();
    EXPECT_FALSE(v.drag(50, 30, 400, 240, &x, &y));
    Viewport z;
    // A pane without width falls back to scale 1.
    z.recompute(0, 100, 800, 800);
    EXPECT_DOUBLE_EQ(z.scale, 1);
}

/* A form higher than the studio's form pane gets a window of the pane's
   height - 34 (never less than its frame with one line of surface), and its
   surface scrolls within it over its whole height. */
TEST(FormPane, WindowHeightAndScroll)
{
    // 1200 in 700 gives 700 - 34 = 666. In a pane of 50 that would be 16, so the minimum of 35
    // applies, but a form of 30 keeps its own height.
    struct Case {
        int formHeight, paneHeight, window;
    } cases[] = {{500, 700, 500}, {700, 700, 700}, {1200, 700, 666}, {1200, 50, 35},
                 {30, 10, 30},    {1200, 0, 35}};
    for (const Case &c : cases)
        EXPECT_EQ(formWindowHeight(c.formHeight, c.paneHeight), c.window) << c.formHeight << " " << c.paneHeight;
    // The last offset is surface less shown part, 1166 - 632 = 534; a surface that fits entirely
    // stays at 0.
    struct Scroll {
        int offset, surface, shown, kept;
    } scrolls[] = {{-5, 1166, 632, 0}, {100, 1166, 632, 100}, {900, 1166, 632, 534}, {40, 466, 466, 0}};
    for (const Scroll &s : scrolls)
        EXPECT_EQ(limitFormScroll(s.offset, s.surface, s.shown), s.kept) << s.offset;
}
