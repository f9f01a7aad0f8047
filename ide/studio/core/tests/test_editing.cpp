/* Moving, resizing and snapping objects, the selection with Ctrl clicks
 * and the rubber band, groups and deletion. */
#include <gtest/gtest.h>

#include "form_editor.h"
#include "panes.h"

using namespace studio;

namespace {

struct Recorder : FormSink {
    std::vector<std::string> placed, destroyed;
    int formShown = 0;
    void placeObject(DesignerObject &o) override { placed.push_back(o.name); }
    void objectDestroyed(DesignerObject &o) override { destroyed.push_back(o.name); }
    void showProperties(bool form) override { formShown += form; }
};

/* A drag of an object from a press point to a sequence of points, all in
   the object's client coordinates at each moment (as windows report). */

} // namespace

TEST(Move, FollowsTheCursorClampsAndSnaps)
{
    FormEditor f;
    DesignerObject *in = f.createObject(Input, 100, 100, 0);
    f.objectPress(in, 20, 10, false);
    f.objectMove(in, 27, 15); /* +7, +5 */
    EXPECT_EQ(in->x, 107);
    EXPECT_EQ(in->y, 105);
    f.objectRelease(in, 27, 15);
    /* bordered classes move one more pixel (their border shifted the grab) */
    DesignerObject *l = f.createObject(List, 100, 200, 0);
    f.objectPress(l, 20, 10, false);
    f.objectMove(l, 27, 15);
    EXPECT_EQ(l->x, 108);
    EXPECT_EQ(l->y, 206);
    f.objectRelease(l, 0, 0);
    /* clamped to the client area */
    f.objectPress(in, 20, 10, false);
    f.objectMove(in, 20 + 1000, 10 - 1000);
    EXPECT_EQ(in->x, 400);
    EXPECT_EQ(in->y, 0);
    f.objectRelease(in, 0, 0);
    /* snapping: 57 -> 50; a move that snaps back changes nothing */
    f.options.snapToGrid = true;
    in->x = 40;
    in->y = 40;
    f.objectPress(in, 20, 10, false);
    f.objectMove(in, 37, 10);
    EXPECT_EQ(in->x, 50);
    Recorder r;
    f.setSink(&r);
    f.objectMove(in, 21, 10); /* x' = 51 -> 50 */
    EXPECT_EQ(in->x, 50);
    EXPECT_TRUE(r.placed.empty());
    f.objectRelease(in, 0, 0);
}

TEST(Move, ASelectionMovesTogetherAndStopsAtTheEdge)
{
    FormEditor f;
    DesignerObject *a = f.createObject(Input, 10, 10, 0);
    DesignerObject *b = f.createObject(Input, 200, 50, 0);
    DesignerObject *c = f.createObject(Input, 380, 100, 0); /* right at 480 */
    for (DesignerObject *o : {a, b, c}) {
        f.objectPress(o, 50, 10, true);
        f.objectRelease(o, 50, 10);
    }
    ASSERT_EQ(f.selection.size(), 3u);
    EXPECT_EQ(f.frame, (Rect{10, 10, 480, 122}));
    f.objectPress(b, 50, 10, false); /* a member: the selection stays */
    EXPECT_EQ(f.selection.size(), 3u);
    f.objectMove(b, 50 + 15, 10 + 5);
    EXPECT_EQ(a->x, 25);
    EXPECT_EQ(b->x, 215);
    EXPECT_EQ(c->x, 395);
    EXPECT_EQ(c->y, 105);
    /* far to the right: the box touches the edge, not the dragged object */
    f.objectMove(b, 50 + 300, 10);
    EXPECT_EQ(c->x + c->width, 500);
    EXPECT_EQ(b->x, 220);
    EXPECT_EQ(a->x, 30);
    f.objectRelease(b, 0, 0);
}

TEST(Resize, EdgesMinimumsGridAndDropList)
{
    FormEditor f;
    DesignerObject *o = f.createObject(Input, 100, 100, 0);
    o->height = 50;
    /* bottom edge dragged up past the top: 3 pixels high */
    f.objectPress(o, 50, 48, false);
    ASSERT_EQ(o->hitMode, 8);
    f.objectMove(o, 50, 48 - 200);
    EXPECT_EQ(o->height, 3);
    f.objectRelease(o, 0, 0);
    /* top edge dragged down: stops 3 above the saved bottom */
    o->height = 50;
    f.objectPress(o, 50, 2, false);
    ASSERT_EQ(o->hitMode, 4);
    f.objectMove(o, 50, 2 + 200);
    EXPECT_EQ(o->y, 147);
    EXPECT_EQ(o->height, 3);
    f.objectRelease(o, 0, 0);
    /* right edge to 128 with resize to grid: 120 */
    f.options.resizeToGrid = true;
    o->x = 100;
    o->y = 100;
    o->width = 20;
    o->height = 30;
    f.objectPress(o, 19, 15, false);
    ASSERT_EQ(o->hitMode, 2);
    f.objectMove(o, 19 + 7, 15); /* width 20 + 8 = 28, right 128 */
    EXPECT_EQ(o->x + o->width, 120);
    f.objectRelease(o, 0, 0);
    /* a width that would become 0 becomes the grid size */
    o->x = 100;
    o->width = 20;
    f.objectPress(o, 19, 15, false);
    f.objectMove(o, 19 - 12, 15); /* width 9, right at 109 -> 100: width 0 */
    EXPECT_EQ(o->width, 10);
    f.objectRelease(o, 0, 0);
    f.options.resizeToGrid = false;
    /* the corner: hit mode 5 moves left and top */
    o->x = 200;
    o->y = 200;
    o->width = 100;
    o->height = 30;
    f.objectPress(o, 3, 3, false);
    ASSERT_EQ(o->hitMode, 5);
    f.objectMove(o, -7, -7); /* dx = dy = -9 */
    EXPECT_EQ(o->rect(), (Rect{191, 191, 300, 230}));
    f.objectRelease(o, 0, 0);
    /* a drop list keeps its height */
    DesignerObject *d = f.createObject(DropList, 10, 10, 0);
    f.objectPress(d, 50, 20, false);
    ASSERT_EQ(d->hitMode, 8);
    f.objectMove(d, 50, 60);
    EXPECT_EQ(d->height, 22);
    f.objectRelease(d, 0, 0);
}

TEST(Selection, CtrlClicksPlainClicksAndTheLog)
{
    FormEditor f;
    DesignerObject *a = f.createObject(Button, 10, 10, 0);
    DesignerObject *b = f.createObject(Button, 200, 10, 0);
    f.objectPress(a, 50, 15, true);
    f.objectRelease(a, 50, 15);
    EXPECT_EQ(f.log, "  Added: TAD_BUTTON_1\r\n");
    EXPECT_TRUE(a->selected);
    f.objectPress(a, 50, 15, true);
    f.objectRelease(a, 50, 15);
    EXPECT_EQ(f.log, "  Added: TAD_BUTTON_1\r\n  Removed: TAD_BUTTON_1\r\n");
    EXPECT_FALSE(a->selected);
    f.objectPress(a, 50, 15, true);
    f.objectRelease(a, 50, 15);
    f.log.clear();
    f.objectPress(b, 50, 15, false); /* outside the selection */
    f.objectRelease(b, 50, 15);
    EXPECT_EQ(f.log, "Removed all.\r\n");
    EXPECT_TRUE(f.selection.empty());
    EXPECT_FALSE(a->selected);
    EXPECT_EQ(f.current, b);
}

TEST(Selection, RubberBandTouchingCountsAndFrameIsLimited)
{
    FormEditor f;
    DesignerObject *edge = f.createObject(Button, 0, 50, 0); /* right edge at 100 */
    edge->width = 10;                                        /* right at x = 10 */
    DesignerObject *in = f.createObject(Button, 100, 100, 0);
    DesignerObject *out = f.createObject(Button, 300, 300, 0);
    Recorder r;
    f.setSink(&r);
    f.formPress(200, 200, false);
    f.formMove(50, 50);
    f.formRelease(10, 10);
    ASSERT_EQ(f.selection.size(), 2u);
    EXPECT_EQ(f.selection[0], edge);
    EXPECT_EQ(f.selection[1], in);
    EXPECT_FALSE(out->selected);
    EXPECT_EQ(f.current, edge);
    /* a band that touches nothing empties the selection and shows the form */
    f.formPress(450, 10, false);
    f.formRelease(460, 20);
    EXPECT_TRUE(f.selection.empty());
    EXPECT_EQ(f.current, nullptr);
    EXPECT_GT(r.formShown, 0);
    /* with Ctrl the earlier selection stays */
    f.selection = {out};
    f.formPress(450, 10, true);
    f.formRelease(460, 20);
    EXPECT_EQ(f.selection.size(), 1u);
    /* the frame is limited to the form */
    DesignerObject *l = f.createObject(Input, -5, 10, 0);
    l->width = 40;
    DesignerObject *rr = f.createObject(Input, 480, 10, 0);
    rr->width = 40;
    f.selection = {l, rr};
    f.computeSelectionFrame();
    EXPECT_EQ(f.frame.left, 0);
    EXPECT_EQ(f.frame.right, 500);
    f.selection.clear();
    f.computeSelectionFrame();
    EXPECT_EQ(f.frame, (Rect{100000, 100000, 0, 0}));
}

TEST(Deletion, SelectedAndCurrentGoTogether)
{
    FormEditor f;
    Recorder r;
    f.setSink(&r);
    DesignerObject *a = f.createObject(Button, 10, 10, 0);
    DesignerObject *b = f.createObject(Button, 200, 10, 0);
    DesignerObject *c = f.createObject(Button, 10, 200, 0);
    DesignerObject *keep = f.createObject(Button, 300, 300, 0);
    f.selection = {a, b};
    f.current = c;
    f.promoteSelection();
    f.deleteSelected();
    EXPECT_EQ(r.destroyed, (std::vector<std::string>{"TAD_BUTTON_1", "TAD_BUTTON_2", "TAD_BUTTON_3"}));
    ASSERT_EQ(f.objects().size(), 1u);
    EXPECT_EQ(f.objects()[0].get(), keep);
    EXPECT_EQ(f.current, nullptr);
    EXPECT_TRUE(f.groups.begin()->second->members.empty());
    /* after a click on the caption: no current object, the selection goes */
    DesignerObject *d = f.createObject(Button, 10, 10, 0);
    f.selection = {d};
    f.current = nullptr;
    f.deleteSelected();
    EXPECT_EQ(f.objects().size(), 1u);
    /* removing the first object makes the next one first; the current one
       moves to its neighbour */
    FormEditor g;
    DesignerObject *p = g.createObject(Text, 0, 0, 0);
    DesignerObject *q = g.createObject(Text, 0, 0, 0);
    g.current = p;
    EXPECT_TRUE(g.removeObject(p));
    EXPECT_EQ(g.objects()[0].get(), q);
    EXPECT_EQ(g.current, q);
}

TEST(Groups, PromoteChooseSaveDelete)
{
    FormEditor f;
    DesignerObject *a = f.createObject(Button, 10, 10, 0);
    DesignerObject *b = f.createObject(Button, 200, 10, 0);
    f.groups[1] = std::make_unique<StudioGroup>();
    f.groups[1]->id = 1;
    f.groups[2] = std::make_unique<StudioGroup>();
    f.groups[2]->id = 2;
    EXPECT_EQ(f.nextFreeGroupId(), 3);
    f.selection = {a, b};
    StudioGroup *g = f.promoteSelection();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->name, "Group_3");
    EXPECT_EQ(f.currentGroup, g);
    /* Disabled "True" disables the members and stores enabled off */
    setGroupEnabled(f, enabledFromDisabledText("True"));
    EXPECT_TRUE(a->disabled && b->disabled);
    EXPECT_EQ(g->enabled, 0);
    EXPECT_EQ(disabledText(g->enabled), "True");
    /* Visible "Ignore" leaves the objects alone */
    a->visible = false;
    setGroupVisible(f, visibleFromText("Ignore"));
    EXPECT_FALSE(a->visible);
    EXPECT_EQ(g->visible, -1);
    f.selection.clear();
    f.currentGroup = nullptr;
    EXPECT_TRUE(f.chooseGroup("group_3"));
    EXPECT_EQ(f.selection.size(), 2u);
    EXPECT_EQ(f.current, b);
    /* Save Changes with an empty selection deletes the group */
    f.selection.clear();
    f.saveGroupChanges();
    EXPECT_EQ(f.groups.count(3), 0u);
    EXPECT_EQ(f.currentGroup, nullptr);
    f.chooseGroup("nosuch");
    EXPECT_EQ(f.currentGroup, nullptr);
    f.currentGroup = f.groups[1].get();
    f.deleteCurrentGroup();
    EXPECT_EQ(f.groups.count(1), 0u);
    for (int i = 1; i <= 9999; i++)
        if (!f.groups.count(i))
            f.groups[i] = std::make_unique<StudioGroup>();
    EXPECT_EQ(f.nextFreeGroupId(), -1);
    f.selection = {a};
    EXPECT_EQ(f.promoteSelection()->name, "Group_-999");
}
