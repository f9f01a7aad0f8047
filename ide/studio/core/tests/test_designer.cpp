/* Names and ids, state colours, hit zones and cursors, event masks, the
 * palette's drag text and the painters' texts. */
#include <gtest/gtest.h>

#include "form_editor.h"

using namespace studio;

TEST(Names, EachClassCountsOnItsOwnAndIdsNeverRepeat)
{
    FormEditor f(3);
    EXPECT_EQ(f.name, "TAD_WINDOW_3");
    DesignerObject *a = f.createObject(Button, 0, 0, 0);
    DesignerObject *b = f.createObject(List, 0, 0, 0);
    DesignerObject *c = f.createObject(Button, 0, 0, 0);
    EXPECT_EQ(a->name, "TAD_BUTTON_1");
    EXPECT_EQ(b->name, "TAD_LIST_1");
    EXPECT_EQ(c->name, "TAD_BUTTON_2");
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(c->id, 3);
    /* deleting frees no number */
    f.current = c;
    f.deleteSelected();
    DesignerObject *d = f.createObject(Button, 0, 0, 0);
    EXPECT_EQ(d->name, "TAD_BUTTON_3");
    EXPECT_EQ(d->id, 4);
    /* both scroll bar orientations share one counter */
    EXPECT_EQ(f.createObject(Scroll, 0, 0, 1)->name, "TAD_SCROLL_1");
    DesignerObject *h = f.createObject(Scroll, 0, 0, 0);
    EXPECT_EQ(h->name, "TAD_SCROLL_2");
    EXPECT_FALSE(h->vertical);
}

TEST(Names, TakenNamesGetASuffixCheckedAgainstEveryObject)
{
    FormEditor f;
    f.createObject(Button, 0, 0, 0)->name = "tad_button_3";
    f.createObject(Button, 0, 0, 0)->name = "TAD_BUTTON_3_0";
    /* the counter reaches 3 with this one */
    EXPECT_EQ(f.createObject(Button, 0, 0, 0)->name, "TAD_BUTTON_3_1");
    EXPECT_EQ(f.creationCounter(Button), 3);
}

TEST(Objects, NameTakenByAnotherObjectInAnyCase)
{
    FormEditor f;
    DesignerObject *one = f.createObject(Button, 0, 0, 0);
    DesignerObject *two = f.createObject(List, 0, 0, 0);
    struct Case {
        const char *name;
        const DesignerObject *self;
        bool taken;
    } cases[] = {{"TAD_BUTTON_1", two, true}, {"tad_button_1", two, true}, {"TAD_BUTTON_1", one, false},
                 {"TAD_LIST_1", one, true}, {"OkButton", two, false}, {"TAD_BUTTON_1", nullptr, true}};
    for (const Case &c : cases)
        EXPECT_EQ(f.nameTaken(c.name, c.self), c.taken) << c.name;
}

TEST(Groups, NameTakenByAnotherGroupInAnyCase)
{
    FormEditor f;
    f.selection.push_back(f.createObject(Button, 0, 0, 0));
    f.promoteSelection();
    StudioGroup *first = f.currentGroup;
    f.promoteSelection();
    StudioGroup *second = f.currentGroup;
    ASSERT_TRUE(first && second && first != second);
    first->name = "Zeta";
    struct Case {
        const char *name;
        const StudioGroup *self;
        bool taken;
    } cases[] = {{"Zeta", second, true}, {"zeta", second, true}, {"Zeta", first, false},
                 {second->name.c_str(), first, true}, {"Beta", second, false}};
    for (const Case &c : cases)
        EXPECT_EQ(f.groupNameTaken(c.name, c.self), c.taken) << c.name;
}

TEST(Objects, DefaultsOfEveryClass)
{
    struct Case {
        int code, variant;
        const char *caption;
        int w, h;
    } cases[] = {
        {Button, 0, "Button", 100, 30},   {Browser, 0, "Browser", 150, 100},
        {Canvas, 0, "Canvas", 100, 100},  {CheckBox, 0, "Check Box", 100, 30},
        {DropList, 0, "Drop List", 100, 22}, {Editor, 0, "Editor", 100, 100},
        {Group, 0, "Group", 100, 30},     {Input, 0, "Input", 100, 22},
        {List, 0, "List", 100, 30},       {MultiList, 0, "Multi-list", 100, 30},
        {Progress, 0, "Progress", 100, 20}, {Radio, 0, "Radio Box", 100, 30},
        {Scroll, 1, "ScrollBarV", 20, 100}, {Scroll, 0, "ScrollBarH", 100, 20},
        {Tab, 0, "Tabs", 150, 50},        {Text, 0, "Text", 100, 30},
        {Tree, 0, "Tree", 100, 100},
    };
    FormEditor f;
    for (const Case &c : cases) {
        DesignerObject *o = f.createObject(c.code, 40, 60, c.variant);
        ASSERT_TRUE(o) << c.caption;
        EXPECT_EQ(o->caption, c.caption);
        EXPECT_EQ(o->rect(), (Rect{40, 60, 40 + c.w, 60 + c.h})) << c.caption;
        EXPECT_EQ(f.current, o);
    }
    EXPECT_EQ(f.createObject(0, 1, 1, 0), nullptr);
    EXPECT_EQ(f.createObject(17, 1, 1, 0), nullptr);
    EXPECT_EQ(f.objects().size(), 17u);
}

TEST(Objects, StateBrushByFlags)
{
    struct Case {
        bool disabled, visible;
        Rgb colour;
    } cases[] = {{false, true, {240, 240, 240}},
                 {false, false, {170, 170, 255}},
                 {true, false, {255, 170, 255}},
                 {true, true, {255, 170, 170}}};
    for (const Case &c : cases) {
        DesignerObject o;
        o.disabled = c.disabled;
        o.visible = c.visible;
        o.updateStateBrush();
        EXPECT_EQ(o.stateBrush, c.colour) << c.disabled << c.visible;
    }
}

TEST(Editing, HitZonesAndCursors)
{
    struct Case {
        int x, y, mode;
        Cursor cursor;
    } cases[] = {
        {3, 3, 5, Cursor::SizeNWSE}, {6, 6, 0, Cursor::Move},    {94, 6, 0, Cursor::Move},
        {95, 6, 2, Cursor::SizeWE},  {5, 15, 1, Cursor::SizeWE}, {50, 25, 8, Cursor::SizeNS},
        {50, 0, 4, Cursor::SizeNS},  {99, 29, 10, Cursor::SizeNWSE}, {99, 0, 6, Cursor::SizeNESW},
        {0, 29, 9, Cursor::SizeNESW},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hitMode(c.x, c.y, 100, 30), c.mode) << c.x << "," << c.y;
        EXPECT_EQ(cursorOfHitMode(c.mode), c.cursor) << c.mode;
    }
}

TEST(Events, MasksAndNamesByClass)
{
    auto names = [](int code) {
        std::string s;
        for (uint32_t b = 1; b <= 0x200000; b <<= 1)
            if (eventsOfClass(code) & b)
                s += std::string(s.empty() ? "" : " ") + eventName(b);
        return s;
    };
    const std::string mouse = "MOUSE_LEFTDOWN MOUSE_RIGHTDOWN MOUSE_LEFTDBLCLK MOUSE_RIGHTDBLCLK "
                              "MOUSE_LEFTUP MOUSE_RIGHTUP MOUSE_MOVED KEYUP KEYDOWN";
    EXPECT_EQ(names(List), mouse + " SELECTION");
    EXPECT_EQ(names(Button), mouse + " PRESSED");
    EXPECT_EQ(names(Input), mouse + " CHANGED");
    EXPECT_EQ(names(Browser), mouse + " BROWSER_MESSAGE");
    EXPECT_EQ(names(Tree), mouse);
    EXPECT_EQ(names(Window), mouse + " MENU TIMER WINDOW_CLOSED WINDOW_CLOSING WINDOW_HIDDEN "
                                     "WINDOW_MOVED WINDOW_OPENED WINDOW_RESIZED WINDOW_SHOWN");
    struct {
        int code;
        uint32_t mask;
    } masks[] = {{CheckBox, 0x3FF}, {Radio, 0x3FF}, {DropList, 0x11FF}, {MultiList, 0x11FF},
                 {Tab, 0x11FF},     {Editor, 0x5FF}, {Scroll, 0x5FF},  {Canvas, 0x1FF},
                 {Group, 0x1FF},    {Progress, 0x1FF}, {Text, 0x1FF},  {Window, 0x1FE9FF}};
    for (auto &m : masks)
        EXPECT_EQ(eventsOfClass(m.code), m.mask) << m.code;
    FormEditor f;
    f.name = "MAIN";
    DesignerObject *ok = f.createObject(Button, 0, 0, 0);
    ok->name = "OK_BUTTON";
    EXPECT_EQ(f.eventProcedureName(ok, "PRESSED"), "OK_BUTTON_MAIN_PRESSED");
    EXPECT_EQ(f.eventProcedureName(nullptr, "WINDOW_OPENED"), "MAIN_WINDOW_OPENED");
}

TEST(Palette, DragTextAndThreshold)
{
    EXPECT_EQ(dragText(2, 0), "2d0");
    EXPECT_EQ(dragText(13, 1), "13d1");
    struct {
        const char *text;
        int code, flag;
    } scans[] = {{"13d1", 13, 1}, {"13d0", 13, 0}, {"9", 9, 0}, {"16d", 16, 0},
                 {"17d0", 0, 0},  {"0d1", 0, 1},   {"hello", 0, 0}, {"", 0, 0}};
    for (auto &s : scans) {
        int flag = -7;
        EXPECT_EQ(scanDragText(s.text, &flag), s.code) << s.text;
        EXPECT_EQ(flag, s.flag) << s.text;
    }
    EXPECT_FALSE(startsDrag(10, 10, 10, 10));
    EXPECT_FALSE(startsDrag(10, 10, 20, 10)); /* 100: no drag */
    EXPECT_TRUE(startsDrag(10, 10, 18, 17));  /* 113 */
}

TEST(Painting, CaptionTextsOfListsTabsAndTexts)
{
    EXPECT_EQ(paint::firstItem("Red,Green,Blue"), "Red");
    EXPECT_EQ(paint::listRows("Red,Green,Blue", 100), 3);
    EXPECT_EQ(paint::listRows("Red,,Blue", 100), 1);
    EXPECT_EQ(paint::listRows("Red,Green,Blue", 30), 2);
    std::string names[3];
    ASSERT_EQ(paint::tabCount("General,Advanced", names), 2);
    EXPECT_EQ(paint::tabLabel(names[0], 90 / 3), "...");
    EXPECT_EQ(paint::tabLabel(names[1], 90 / 3), "...");
    EXPECT_EQ(paint::tabLabel(names[1], 300 / 3), "Advanced");
    ASSERT_EQ(paint::tabCount("", names), 1);
    EXPECT_EQ(names[0], "...");
    ASSERT_EQ(paint::tabCount("a,b,c,d", names), 3);
    EXPECT_EQ(paint::withLineBreaks("one\\r\\ntwo"), "one\ntwo");
}
